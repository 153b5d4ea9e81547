#pragma once
// Variable references in Dockerfile text: $NAME, ${NAME} and the bash forms the Dockerfile
// syntax allows (${NAME:-word}, ${NAME#pattern}, ${NAME/pattern/replacement} and the others),
// replaced from the variables in scope. A name is a letter or '_' followed by letters, digits
// and '_'; an unset name expands to nothing; a '$' that starts no reference stays as written.
// In a pattern '?' matches one character (a UTF-8 code point), '*' any run of them, and the
// escape character makes the next character match only itself.
//
// Text may come from anyone who hands us a Dockerfile, so nesting is bounded and so is what
// references may produce in one call: time stays linear in the text, apart from matching globs,
// and nothing recurses without limit.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/builder/dockerfile/instruction.hpp"

namespace kelvo::builder::dockerfile {

// Why a text could not be expanded (the caller adds the line): plain text, e.g.
// "missing '}' in '${VERSION'" or "bad substitution in '${A:x}'".
using Expanded = std::expected<std::string, std::string>;

// A word as a shell reads it: single quotes keep everything literal, double quotes keep blanks
// but still expand references, the escape character outside quotes protects the next character
// (inside double quotes only before '"', '$', the escape character itself and a '}' that would
// close a reference), quotes and escape characters removed, references replaced.
Expanded expand_word(std::string_view text, const StringMap& variables, char escape = '\\');

// Like expand_word, but the result is split into words at unquoted blanks, including blanks
// that an unquoted reference produced ("EXPOSE $PORTS" with PORTS="80 443" gives two words).
// Empty unquoted words vanish; a quoted empty word ("") stays as an empty word.
std::expected<std::vector<std::string>, std::string> expand_words(std::string_view text,
                                                                  const StringMap& variables,
                                                                  char escape = '\\');

// A value whose quotes the reader already removed (ENV, LABEL and ARG values): only the escape
// character directly before '$' is special (it makes that '$' literal and is dropped);
// everything else is literal; references replaced.
Expanded expand_value(std::string_view text, const StringMap& variables, char escape = '\\');

}  // namespace kelvo::builder::dockerfile
