// nocturo-url: composes the query address from options that stand for the
// window's fields, through the same Run code as the window.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "batch.h"
#include "compose.h"
#include "find.h"
#include "shell/services.h"

namespace {

using namespace nocturo::cli;

const char kHelp[] =
    "Usage: nocturo-url [OPTION]...\n"
    "Compose a sky-survey query address, as the Nocturo window's Run command does.\n"
    "\n"
    "Each field option sets one entry field's text exactly as given (not trimmed);\n"
    "fields not given are empty. Write --NAME=VALUE or --NAME VALUE.\n"
    "  --target=NAME      target name; when not empty, the position fields are not used\n"
    "  --hr=H --ra-min=M --ra-sec=S       right ascension (J2000.0)\n"
    "  --deg=D --dec-min=M --dec-sec=S    declination (J2000.0)\n"
    "  --width=PIXELS --height=PIXELS     output image size\n"
    "  --scale=ARCSEC     arc-seconds per pixel\n"
    "  --rotation=DEG     camera rotation, 0 to 360 (separate images only)\n"
    "  --position=TEXT    the six position fields from one pasted text, such as\n"
    "                     \"10 45 03.6 +13 42 00\", \"161.265 13.7\" or J104503.6+134200\n"
    "  --sensor=WxH --pixel-size=UM --focal-length=MM [--reducer=F] [--binning=N]\n"
    "                     width, height and scale from the camera and telescope\n"
    "  --filter=CAPTION   tick a filter box (repeatable); one of: DSS, DSS1 Blue,\n"
    "                     DSS1 Red, DSS2 Blue, DSS2 Red, DSS2 IR, SDSSdr7g, SDSSdr7i,\n"
    "                     SDSSdr7r, SDSSdr7u, SDSSdr7z\n"
    "  --color, --colour  combined SDSS-DR7 colour chart instead of separate\n"
    "                     black-and-white survey images\n"
    "  --open             also open the address with the desktop (xdg-open)\n"
    "  --object=NAME      fill the six position fields from the built-in catalogue:\n"
    "                     M 31, NGC 224, IC 434, Mel 22, PGC 2557, Andromeda Galaxy...\n"
    "  --find=TEXT        list the catalogue's objects whose names contain TEXT\n"
    "  --limit=N          at most N objects for --find (default 20)\n"
    "  --csv              --find writes CSV\n"
    "  --encoded          write the address percent-encoded, as a browser sends it\n"
    "                     (for curl or wget); a % before two hex digits stays\n"
    "  --batch=FILE       compose one address per row of a CSV list (- for standard\n"
    "                     input); the options above are every row's defaults\n"
    "  --yes              with --batch --open: open more than 20 addresses\n"
    "  -h, --help         show this text\n"
    "\n"
    "Exit status: 0 address printed on stdout; 1 input error (the Data Error\n"
    "message on stderr, line breaks as CR LF); 2 floating-point failure (the error\n"
    "report on stderr); 64 usage error; 69 with --open, the address was printed\n"
    "but no program to open it could be started (one line on stderr says why;\n"
    "xdg-open comes with the package xdg-utils).\n"
    "--object: 1 when the name gives no position. --find: 0 when something matched,\n"
    "1 when nothing did.\n"
    "\n"
    "Catalogue: OpenNGC by Mattia Verga, CC BY-SA 4.0 https://creativecommons.org/licenses/by-sa/4.0/ (columns removed, made into tables)\n"
    "\n"
    "Example:\n"
    "  nocturo-url --target=\"M 82\" --width=800 --height=600 --scale=1.5 \\\n"
    "              --rotation=0 --filter=\"DSS2 Red\" --filter=\"DSS2 Blue\"\n"
    "prints\n";

const char kBatchHelp[] =
    "\n"
    "Lists (--batch): comma-separated, cells may be double-quoted (\"\" for a quote),\n"
    "LF or CR LF line ends, UTF-8. The first row names the columns: target, object,\n"
    "hr, ra-min, ra-sec, deg, dec-min, dec-sec, width, height, scale, rotation,\n"
    "filters (captions separated by ;), color (yes, true, 1; or no, false, 0),\n"
    "position, sensor, pixel-size, focal-length, reducer, binning.\n"
    "Other columns are ignored and named on stderr; empty lines are skipped. A\n"
    "row's non-empty cell replaces the option; an empty cell leaves it. Each row\n"
    "gives one line of CSV on stdout, in order, under the header row,status,result:\n"
    "  ok           the address (exactly what the single run prints)\n"
    "  input-error  the Data Error message, each line break written as one blank\n"
    "  float-error  the error report, such as Floating point overflow.\n"
    "  bad-row      what is wrong with the row itself: an unknown filter, color or\n"
    "               object, a broken quote, more cells than the header, a NUL byte\n"
    "               or a row longer than 1 MiB (it then ends at its first line end)\n"
    "Exit status of a list: 0 every row ok; 1 some row not ok (all rows are still\n"
    "written); 64 usage error (no header row, no known column; more than 20 to\n"
    "open without --yes); 66 the list cannot be read; 69 with --open, an address\n"
    "could not be opened (no more are tried); 74 the results cannot be written.\n"
    "\n"
    "Example list, tonight.csv:\n";

const char kBatchExampleList[] =
    "target,hr,ra-min,ra-sec,deg,dec-min,dec-sec,color,notes\n"
    "M 82,,,,,,,,cigar galaxy\n"
    ",12,30,49.42,12,23,28,yes,M 87 in colour\n"
    ",12,0,,-30,30,0,,seconds missing\n"
    "M 31,,,,,,,maybe,\n";

const char kBatchExampleCall[] =
    "nocturo-url --width=800 --height=600 --scale=1.5 --rotation=0 \\\n"
    "            --filter=\"DSS2 Red\" --batch=tonight.csv";

// The help's examples, composed rather than spelt out, so that it names the
// sites this build was configured with.
std::string HelpExample() {
  RunOptions example;
  example.Text(nocturo::Field::Target) = "M 82";
  example.Text(nocturo::Field::ImageSize) = "800";
  example.Text(nocturo::Field::ImageHeight) = "600";
  example.Text(nocturo::Field::ImageScale) = "1.5";
  example.Text(nocturo::Field::Rotation) = "0";
  example.checked[FilterIndex("DSS2 Red")] = true;
  example.checked[FilterIndex("DSS2 Blue")] = true;
  return Compose(example).text;
}

std::string BatchHelpExample() {
  RunOptions defaults;
  defaults.Text(nocturo::Field::ImageSize) = "800";
  defaults.Text(nocturo::Field::ImageHeight) = "600";
  defaults.Text(nocturo::Field::ImageScale) = "1.5";
  defaults.Text(nocturo::Field::Rotation) = "0";
  defaults.checked[FilterIndex("DSS2 Red")] = true;
  MemorySource list(kBatchExampleList);
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  FILE* err = std::fopen("/dev/null", "w");
  if (!out || !err) return {};
  BatchSettings settings;
  settings.name = "tonight.csv";
  RunBatch(list, defaults, settings, out, err, [](const std::string&) { return std::string(); });
  std::fclose(err);
  std::fclose(out);
  std::string written(text, size);
  std::free(text);
  return written;
}

std::string Indented(const std::string& lines) {
  std::string indented;
  size_t from = 0;
  while (from < lines.size()) {
    size_t eol = lines.find('\n', from);
    if (eol == std::string::npos) eol = lines.size();
    indented += "  " + lines.substr(from, eol - from) + "\n";
    from = eol + 1;
  }
  return indented;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "nocturo-url: %s (try --help)\n", problem.c_str());
  return kExitUsage;
}

void WriteLine(FILE* to, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fputc('\n', to);
}

int ShowHelp() {
  std::fputs(kHelp, stdout);
  WriteLine(stdout, "  " + HelpExample());
  std::fputs(kBatchHelp, stdout);
  std::fputs(Indented(kBatchExampleList).c_str(), stdout);
  std::fputs("Then\n", stdout);
  std::fputs(Indented(kBatchExampleCall).c_str(), stdout);
  std::fputs("prints\n", stdout);
  std::fputs(Indented(BatchHelpExample()).c_str(), stdout);
  return kExitOk;
}

// --find TEXT [--limit N] [--csv]
int RunFind(const std::string& text, const std::optional<std::string>& limit_text, bool csv) {
  size_t limit = 20;
  if (limit_text) {
    if (limit_text->empty() || limit_text->find_first_not_of("0123456789") != std::string::npos ||
        limit_text->size() > 6 || std::stoul(*limit_text) == 0) {
      return Usage("--limit needs a whole number from 1 to 999999");
    }
    limit = std::stoul(*limit_text);
  }
  const std::string listing = FindListing(text, limit, csv);
  if (listing.empty()) {
    std::fprintf(stderr, "nocturo-url: no name in the catalogue contains '%s'\n", text.c_str());
    return kExitDataError;
  }
  std::fputs(listing.c_str(), stdout);
  return kExitOk;
}

bool IsPositionField(nocturo::Field field) {
  for (nocturo::Field f : nocturo::kPositionFields) {
    if (f == field) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  RunOptions options;
  bool open_too = false;
  bool csv = false;
  std::string position_option;  // the first position field option given
  std::optional<std::string> object, find, limit;
  std::string other_option;
  BatchSettings batch;
  std::string batch_file;  // empty: a single run
  PasteOptions paste;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h") return ShowHelp();
    if (arg.rfind("--", 0) != 0) return Usage("unexpected argument '" + arg + "'");
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const bool has_inline_value = eq != std::string::npos;

    if (name == "csv") {
      if (has_inline_value) return Usage("option --csv takes no value");
      csv = true;
      continue;
    }
    if (name == "help" || name == "color" || name == "colour" || name == "open" ||
        name == "encoded" || name == "yes") {
      if (has_inline_value) return Usage("option --" + name + " takes no value");
      if (name == "help") return ShowHelp();
      other_option = name;
      if (name == "open") {
        open_too = true;
      } else if (name == "encoded") {
        batch.encoded = true;
      } else if (name == "yes") {
        batch.yes = true;
      } else {
        options.separate_images = false;
      }
      continue;
    }

    // Known before its value is taken, so an unknown option never swallows
    // the next argument.
    const nocturo::Field* field = FieldForOption(name);
    const bool catalogue_option = name == "object" || name == "find" || name == "limit";
    if (!field && name != "filter" && name != "batch" && !catalogue_option &&
        !paste.camera.For(name) && name != "position") {
      return Usage("unknown option '--" + name + "'");
    }

    std::string value;
    if (has_inline_value) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return Usage("option --" + name + " needs a value");
    }

    if (name == "object") {
      object = value;
    } else if (name == "find") {
      find = value;
    } else if (name == "limit") {
      limit = value;
    } else if (name == "batch") {
      if (!batch_file.empty()) return Usage("option --batch is given twice");
      if (value.empty()) return Usage("option --batch needs a file name, or - for standard input");
      batch_file = value;
      other_option = name;
    } else if (std::optional<std::string>* camera_text = paste.camera.For(name)) {
      *camera_text = value;
      other_option = name;
    } else if (name == "position") {
      paste.position = value;
      other_option = name;
    } else if (field) {
      options.Text(*field) = value;
      other_option = name;
      if (IsPositionField(*field) && position_option.empty()) position_option = name;
      const bool size = *field == nocturo::Field::ImageSize ||
                        *field == nocturo::Field::ImageHeight ||
                        *field == nocturo::Field::ImageScale;
      if (size && paste.size_option.empty()) paste.size_option = name;
    } else {
      other_option = name;
      const int found = FilterIndex(value);
      if (found < 0) return Usage("unknown filter '" + value + "'");
      options.checked[found] = true;
    }
  }

  if (find) {
    if (object) return Usage("--find cannot be combined with --object");
    if (!other_option.empty()) return Usage("--find cannot be combined with --" + other_option);
    return RunFind(*find, limit, csv);
  }
  if (csv || limit) return Usage("--limit and --csv go with --find");
  paste.position_field_option = position_option;
  paste.object = object.has_value();
  paste.batch = !batch_file.empty();
  if (const int status = ApplyPasteOptions(paste, options); status >= 0) return status;
  if (object) {
    if (!position_option.empty())
      return Usage("--object cannot be combined with --" + position_option);
    const std::string problem = FillPositionFromCatalogue(options, *object);
    if (!problem.empty()) {
      WriteLine(stderr, "nocturo-url: " + problem);
      return kExitDataError;
    }
  }

  if (!batch_file.empty()) {
    batch.open = open_too;
    return RunBatchFile(batch_file, options, batch, stdout, stderr, OpenAddress);
  }

  Result result = Compose(options);
  switch (result.status) {
    case Status::Ok:
      if (batch.encoded) {
        std::string encoded;
        AppendEncoded(result.text, encoded);
        result.text = std::move(encoded);
      }
      WriteLine(stdout, result.text);
      std::fflush(stdout);
      if (open_too) {
        const std::string failure = OpenAddress(result.text);
        if (!failure.empty()) {
          WriteLine(stderr, failure);
          return kExitNoOpener;
        }
      }
      return kExitOk;
    case Status::InputError:
      WriteLine(stderr, result.text);
      return kExitDataError;
    case Status::FloatError:
      WriteLine(stderr, result.text);
      return kExitFloatingPoint;
  }
  return kExitOk;
}
