// nocturo-url: composes the query address from options that stand for the
// window's fields, through the same Run code as the window.
#include <cstdio>
#include <string>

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

// The help's example, composed rather than spelt out, so that it names the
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
  return kExitOk;
}

// --find TEXT [--limit N] [--csv]
int RunFind(const std::string& text, const std::string* limit_text, bool csv) {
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

constexpr nocturo::Field kPositionFields[] = {nocturo::Field::Hr,  nocturo::Field::RaMin,
                                              nocturo::Field::RaSec, nocturo::Field::Deg,
                                              nocturo::Field::DecMin, nocturo::Field::DecSec};
}  // namespace

int main(int argc, char** argv) {
  RunOptions options;
  bool open_too = false;
  bool csv = false;
  std::string position_option;  // the first position field option given
  const std::string* object = nullptr;
  const std::string* find = nullptr;
  const std::string* limit = nullptr;
  std::string other_option, object_name, find_text, limit_text;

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
    if (name == "help" || name == "color" || name == "colour" || name == "open") {
      if (has_inline_value) return Usage("option --" + name + " takes no value");
      if (name == "help") return ShowHelp();
      other_option = name;
      if (name == "open") {
        open_too = true;
      } else {
        options.separate_images = false;
      }
      continue;
    }

    // Known before its value is taken, so an unknown option never swallows
    // the next argument.
    const nocturo::Field* field = FieldForOption(name);
    const bool catalogue_option = name == "object" || name == "find" || name == "limit";
    if (!field && name != "filter" && !catalogue_option)
      return Usage("unknown option '--" + name + "'");

    std::string value;
    if (has_inline_value) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return Usage("option --" + name + " needs a value");
    }

    if (name == "object") {
      object_name = value;
      object = &object_name;
    } else if (name == "find") {
      find_text = value;
      find = &find_text;
    } else if (name == "limit") {
      limit_text = value;
      limit = &limit_text;
    } else if (field) {
      options.Text(*field) = value;
      other_option = name;
      for (nocturo::Field f : kPositionFields)
        if (f == *field && position_option.empty()) position_option = name;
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
  if (object) {
    if (!position_option.empty())
      return Usage("--object cannot be combined with --" + position_option);
    const std::string problem = FillPositionFromCatalogue(options, *object);
    if (!problem.empty()) {
      WriteLine(stderr, "nocturo-url: " + problem);
      return kExitDataError;
    }
  }

  const Result result = Compose(options);
  switch (result.status) {
    case Status::Ok:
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
