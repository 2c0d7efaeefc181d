#include "logging/debug_form.h"

#include <QChar>
#include <cstdio>

#include "support/utf8.h"

namespace tv {

namespace {

// Separators other than the blank, controls, format characters, surrogates, private use and
// unassigned code points do not print.
bool prints(char32_t code_point) {
  if (code_point == U' ') return true;
  switch (QChar::category(code_point)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return false;
    default: return true;
  }
}

// Marks that extend the character before them are escaped too, so that they stay visible. The
// few spacing marks among them print as they are.
bool extends_grapheme(char32_t code_point) {
  const auto category = QChar::category(code_point);
  return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
         (code_point >= 0xFF9E && code_point <= 0xFF9F) || (code_point >= 0x1F3FB && code_point <= 0x1F3FF);
}

}  // namespace

std::string debug_quoted(std::string_view text, DebugForm form) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Step step = decode_utf8(text, at);
    const char32_t c = step.code_point;
    at += step.length;
    switch (c) {
      case U'\\': out += "\\\\"; continue;
      case U'"': out += "\\\""; continue;
      case U'\t': out += "\\t"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\0': out += "\\0"; continue;
      case U'\'': out += form == DebugForm::Path ? "\\'" : "'"; continue;
      default: break;
    }
    if (extends_grapheme(c) || !prints(c)) {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
      out += escaped;
    } else {
      append_utf8(out, c);
    }
  }
  out += '"';
  return out;
}

std::string debug_option(const std::optional<std::string>& value, DebugForm form) {
  return value ? "Some(" + debug_quoted(*value, form) + ")" : "None";
}

}  // namespace tv
