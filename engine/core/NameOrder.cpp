#include "engine/core/NameOrder.h"
#include <QList>

namespace quill {

namespace {

// Letters that Unicode's decomposition leaves whole, read as a UK reader reads them.
const char *PlainLetters(char32_t c)
{
    switch (c) {
    case U'ø': return "o";
    case U'æ': return "ae";
    case U'œ': return "oe";
    case U'ł': return "l";
    case U'đ':
    case U'ð': return "d";
    case U'þ': return "th";
    case U'ı': return "i";
    default: return nullptr;
    }
}

} // namespace

void AppendNameKey(std::string &key, const char *utf8, size_t size)
{
    // Most names are plain ASCII: folded byte by byte; the rest of a name from its first other
    // character goes through Unicode's decomposition and case folding.
    size_t i = 0;
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80)
            break;
        if (c >= 'A' && c <= 'Z')
            key += char(c + ('a' - 'A'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            key += char(c);
    }
    if (i == size)
        return;
    const QString folded =
        QString::fromUtf8(utf8 + i, qsizetype(size - i)).normalized(QString::NormalizationForm_KD).toCaseFolded();
    for (const char32_t c : folded.toUcs4()) {
        if (const char *plain = PlainLetters(c)) {
            key += plain;
            continue;
        }
        const QChar::Category cat = QChar::category(c);
        if ((cat >= QChar::Number_DecimalDigit && cat <= QChar::Number_Other)
            || (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other))
            key += QString::fromUcs4(&c, 1).toStdString();
    }
}

std::string NameSortKey(const QString &surname, const QString &firstNames)
{
    const QByteArray s = surname.toUtf8();
    const QByteArray f = firstNames.toUtf8();
    std::string key;
    key.reserve(size_t(s.size() + f.size()) + 1);
    AppendNameKey(key, s.constData(), size_t(s.size()));
    key += kNameKeySeparator;
    AppendNameKey(key, f.constData(), size_t(f.size()));
    return key;
}

} // namespace quill
