/*
 * Lays out help texts in columns measured in terminal cells, not bytes. The three public builders
 * take their words from the catalog and shape them with Label, ListEntry, Paragraph and
 * ExamplesText. Those in turn lean on Wrapped to break lines and on DisplayWidth to line them up,
 * and both of these read UTF-8 through Decode and IsWide. Nothing is printed or kept between
 * calls: each builder returns one finished string, closed by the exit status text.
 */
#include "cli/support/help_text.h"

#include <algorithm>

#include "cli/support/catalog.h"

namespace cipherdesk::cli {
namespace {

// Where the descriptions of arguments and options start.
constexpr std::size_t kDescriptionColumn = 24;

// The code point at `at`, and how many bytes it takes.
char32_t Decode(std::string_view utf8, std::size_t at, std::size_t& length) {
  const auto byte = [&utf8](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char lead = byte(at);
  // The lead byte alone gives the length: 0xE4 starts three bytes. A stray continuation byte (0x80
  // to 0xBF) counts as one, so length is at least 1 and the callers' loops move on.
  length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A character cut off by the end of the text is taken as a single byte, which keeps the loop
  // below from reading past the end.
  if (at + length > utf8.size()) length = 1;
  if (length == 1) return lead;
  // The mask drops the length marker from the lead byte. For E4 B8 AD, 0x7F >> 3 is 0x0F and
  // leaves 0x4; the next two bytes make it 0x138 and then 0x4E2D, a wide character.
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(at + i) & 0x3F);
  return code;
}

bool IsWide(char32_t c) {
  struct Range {
    char32_t first;
    char32_t last;
  };
  static constexpr Range kWide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF},
      {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
  };
  return std::any_of(std::begin(kWide), std::end(kWide), [c](const Range& r) { return c >= r.first && c <= r.last; });
}

std::string Spaces(std::size_t count) { return std::string(count, ' '); }

// "-p, --password", "--password-file FILE", "SRC".
std::string Label(const OptionSpec& spec) {
  std::string label;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = spec.names.find(',', start);
    if (!label.empty()) label += ", ";
    // For the last name comma is npos, and npos - start is at least what is left, so substr takes
    // the rest.
    label += spec.names.substr(start, comma - start);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (spec.kind == OptionSpec::Kind::kValue) label += " " + spec.typeName;
  if (spec.kind == OptionSpec::Kind::kPositionals) label += "...";
  // Only a single positional gets brackets when it may be left out; a repeating one shows its
  // dots, required or not.
  if (spec.kind == OptionSpec::Kind::kPositional && !spec.required) label = "[" + label + "]";
  return label;
}

bool IsArgument(const OptionSpec& spec) {
  return spec.kind == OptionSpec::Kind::kPositional || spec.kind == OptionSpec::Kind::kPositionals;
}

// One entry of a two-column list: the label, then the description from
// kDescriptionColumn on (on a line of its own when the label is long).
std::string ListEntry(const std::string& label, const std::string& description) {
  std::string entry = "  " + label;
  std::size_t column = 2 + DisplayWidth(label);
  // Two blanks must fit between label and description. A label 20 columns wide just stays on the
  // line (2 + 20 + 2 = 24); one of 21 gets a line to itself.
  if (column + 2 > kDescriptionColumn) {
    entry += "\n";
    column = 0;
  }
  // The subtraction cannot wrap around: column is at most 22 here, or 0 after the line feed.
  entry += Spaces(kDescriptionColumn - column);
  return entry + Wrapped(description, kDescriptionColumn, kDescriptionColumn) + "\n";
}

std::string Paragraph(const std::string& text) { return Wrapped(text, 0, 0) + "\n"; }

std::string ExamplesText(const std::vector<Example>& examples, Language language) {
  if (examples.empty()) return {};
  std::vector<std::string> comments;
  for (const Example& example : examples)
    comments.push_back(example.comment.Empty() ? "" : Text(example.comment, language));
  std::string text =
      "\n" + Text(examples.size() == 1 ? CatalogId::kHelpExample : CatalogId::kHelpExamples, language) + "\n";
  // Comments share one column where they fit beside their commands.
  std::size_t column = 0;
  for (std::size_t i = 0; i < examples.size(); ++i) {
    // Counts the indent of two and a gap of two. A command 30 wide puts its comment at column 34,
    // and with "# " that leaves 44 of the 80 columns for the words.
    const std::size_t width = 2 + DisplayWidth(examples[i].commandLine) + 2;
    // Comments that would not fit even beside their own command have no say in the shared column.
    if (!comments[i].empty() && width + 2 + DisplayWidth(comments[i]) <= kHelpWidth) column = std::max(column, width);
  }
  for (std::size_t i = 0; i < examples.size(); ++i) {
    std::string line = "  " + examples[i].commandLine;
    const std::string& comment = comments[i];
    if (!comment.empty()) {
      const std::size_t width = DisplayWidth(line);
      // Tested again because a longer command may have pushed the column to the right: a comment
      // that fitted beside its own command can now be too wide and goes below it. The first test
      // fails for a command that reaches the column or passes it, and when no column was set.
      if (column > width && column + 2 + DisplayWidth(comment) <= kHelpWidth) {
        line += Spaces(column - width) + "# " + comment;
      } else {
        // Six is the width of the four blanks and "# ", so continued lines start under the first
        // word.
        line += "\n    # " + Wrapped(comment, 6, 6);
      }
    }
    text += line + "\n";
  }
  return text;
}

std::string ExitStatusText(Language language) { return "\n" + Paragraph(Text(CatalogId::kHelpExitStatus, language)); }

}  // namespace

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t at = 0, length = 0; at < utf8.size(); at += length)
    width += IsWide(Decode(utf8, at, length)) ? 2 : 1;
  return width;
}

std::string Wrapped(std::string_view text, std::size_t first, std::size_t indent, std::size_t width) {
  std::string out;
  std::size_t column = first;
  std::size_t lineStart = first;
  bool space = false;
  std::string word;
  std::size_t wordWidth = 0;
  bool wordIsWide = false;
  const auto flush = [&] {
    // Returning before `space` is cleared lets a run of spaces count as one.
    if (word.empty()) return;
    // No blank is written at the start of a line, so leading spaces vanish, and so does the space
    // at which a line is broken.
    const std::size_t gap = space && column > lineStart ? 1 : 0;
    // With column 78 and a gap of 1, a word of one column ends at 80 and stays, while one of two
    // would reach 81 and moves down. A word wider than a whole line is not split: at the start of
    // a line it is written as it is.
    if (column > lineStart && column + gap + wordWidth > width) {
      out += "\n" + Spaces(indent);
      column = lineStart = indent;
    } else if (gap != 0) {
      out += ' ';
      ++column;
    }
    out += word;
    column += wordWidth;
    word.clear();
    wordWidth = 0;
    space = false;
  };
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    const char32_t c = Decode(text, at, length);
    // The texts are prose: their line breaks are spaces, reflowed here.
    if (c == ' ' || c == '\n') {
      flush();
      space = true;
      continue;
    }
    const bool wide = IsWide(c);
    // A wide character is a word of its own: Chinese breaks between any two.
    if (wide || wordIsWide) flush();
    word.append(text.substr(at, length));
    wordWidth += wide ? 2 : 1;
    wordIsWide = wide;
  }
  // The last word has no space after it to push it out.
  flush();
  return out;
}

std::string ProgramHelpText(const std::vector<HelpEntry>& commands, const std::vector<HelpGroup>& /*groups*/,
                            Language language) {
  std::string text = Text(CatalogId::kHelpUsage, language) + " cipherdesk-cli [-h | -V] COMMAND [ARGUMENTS]\n\n";
  text += Paragraph(Text(CatalogId::kHelpProgramSummary, language));
  text += "\n" + Text(CatalogId::kHelpCommands, language) + "\n";
  for (const HelpEntry& entry : commands) text += ListEntry(entry.name, Text(entry.help.summary, language));
  text += ListEntry("help [COMMAND]", Text(CatalogId::kHelpHelpCommand, language));
  text += "\n" + Text(CatalogId::kHelpOptions, language) + "\n";
  text += ListEntry("-h, --help", Text(CatalogId::kHelpHelpOption, language));
  text += ListEntry("-V, --version", Text(CatalogId::kHelpVersionOption, language));
  text += "\n" + Paragraph(Text(CatalogId::kHelpMore, language));
  return text + ExitStatusText(language);
}

std::string GroupHelpText(const HelpGroup& group, const std::vector<HelpEntry>& commands, Language language) {
  std::string text = Text(CatalogId::kHelpUsage, language) + " cipherdesk-cli " + group.name + " ACTION ...\n\n";
  text += Paragraph(Text(group.summary, language));
  text += "\n" + Text(CatalogId::kHelpCommands, language) + "\n";
  for (const HelpEntry& entry : commands) {
    // The blank after the group's name keeps a group "key" from taking in a command whose first
    // word merely starts with those letters.
    if (entry.name.starts_with(group.name + " ")) text += ListEntry(entry.name, Text(entry.help.summary, language));
  }
  text += "\n" + Paragraph(Text(CatalogId::kHelpMore, language));
  return text + ExitStatusText(language);
}

std::string CommandHelpText(const HelpEntry& entry, Language language) {
  std::string usage = Text(CatalogId::kHelpUsage, language) + " cipherdesk-cli " + entry.name;
  bool hasOptions = false;
  // Separate passes fix the order of the usage line, however the options are declared: required
  // options with a value, the placeholder for optional ones, then the arguments.
  for (const OptionSpec& spec : entry.options) {
    if (spec.kind == OptionSpec::Kind::kValue && spec.required) usage += " " + Label(spec);
    if (!IsArgument(spec) && !spec.required) hasOptions = true;
  }
  if (hasOptions) usage += " " + Text(CatalogId::kHelpOptionsPlaceholder, language);
  for (const OptionSpec& spec : entry.options) {
    if (IsArgument(spec)) usage += " " + Label(spec);
  }
  std::string text = Wrapped(usage, 0, 4) + "\n\n" + Paragraph(Text(entry.help.summary, language));
  std::string arguments;
  std::string options;
  for (const OptionSpec& spec : entry.options) {
    (IsArgument(spec) ? arguments : options) += ListEntry(Label(spec), Text(spec.help, language));
  }
  // Added for every command, so the list of options is never empty and its heading needs no test,
  // unlike that of the arguments.
  options += ListEntry("-h, --help", Text(CatalogId::kHelpHelpOption, language));
  if (!arguments.empty()) text += "\n" + Text(CatalogId::kHelpArguments, language) + "\n" + arguments;
  text += "\n" + Text(CatalogId::kHelpOptions, language) + "\n" + options;
  if (!entry.help.before.Empty()) text += "\n" + Paragraph(Text(entry.help.before, language));
  text += ExamplesText(entry.help.examples, language);
  for (const Words& note : entry.help.notes) text += "\n" + Paragraph(Text(note, language));
  return text + ExitStatusText(language);
}

}  // namespace cipherdesk::cli
