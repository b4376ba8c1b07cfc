#pragma once
#include <QString>
#include <string>

namespace quill {

// Names in the order a reader looks them up: case, accents, blanks and punctuation set aside,
// so "Ó Briain" stands beside "O'Brien" and "de Souza" among the D's; numbers in a name by
// their value ("100% Trust" before "1000 Club"). The key is compared byte by byte.
void AppendNameKey(std::string &key, const char *utf8, size_t size);
std::string NameSortKey(const QString &surname, const QString &firstNames);

// Between a surname's key and the first names': below every character a key holds, so "Smith"
// comes before "Smithers" whatever their first names.
inline constexpr char kNameKeySeparator = '\x01';

} // namespace quill
