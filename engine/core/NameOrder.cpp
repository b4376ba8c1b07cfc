#include "engine/core/NameOrder.h"
#include <QList>
#include <algorithm>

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

// Builds one name's key. A run of digits counts as its number ("100 Club" before "1000 Club"):
// it goes in as a byte giving its length without leading zeros, below every digit and letter,
// then its digits.
class KeyWriter {
public:
    explicit KeyWriter(std::string &key) : m_key(key) {}
    ~KeyWriter() { endNumber(); }

    void ascii(char c)
    {
        if (c >= '0' && c <= '9') {
            if (!(c == '0' && m_digits.empty()))
                m_digits += c;
            m_inNumber = true;
            return;
        }
        endNumber();
        if (c >= 'A' && c <= 'Z')
            m_key += char(c + ('a' - 'A'));
        else if (c >= 'a' && c <= 'z')
            m_key += c;
        // blanks and punctuation are set aside
    }

    void other(char32_t c)
    {
        endNumber();
        if (const char *plain = PlainLetters(c)) {
            m_key += plain;
            return;
        }
        const QChar::Category cat = QChar::category(c);
        if ((cat >= QChar::Number_DecimalDigit && cat <= QChar::Number_Other) ||
            (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other))
            m_key += QString::fromUcs4(&c, 1).toStdString();
    }

private:
    void endNumber()
    {
        if (!m_inNumber)
            return;
        m_key += char(kNameKeySeparator + 1 + std::min<size_t>(m_digits.size(), '0' - kNameKeySeparator - 2));
        m_key += m_digits.empty() ? std::string("0") : m_digits;
        m_digits.clear();
        m_inNumber = false;
    }

    std::string &m_key;
    std::string m_digits;
    bool m_inNumber = false;
};

} // namespace

void AppendNameKey(std::string &key, const char *utf8, size_t size)
{
    // Most names are plain ASCII: folded byte by byte; the rest of a name from its first other
    // character goes through Unicode's decomposition and case folding.
    KeyWriter w(key);
    size_t i = 0;
    for (; i < size && static_cast<unsigned char>(utf8[i]) < 0x80; ++i)
        w.ascii(utf8[i]);
    if (i == size)
        return;
    const QString folded =
        QString::fromUtf8(utf8 + i, qsizetype(size - i)).normalized(QString::NormalizationForm_KD).toCaseFolded();
    for (const char32_t c : folded.toUcs4()) {
        if (c < 0x80)
            w.ascii(char(c));
        else
            w.other(c);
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
