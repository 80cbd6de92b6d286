/*
 * Lets other PDF programs (qpdf, poppler's tools and Ghostscript) read a file, so that tests can
 * compare what they find. Each function builds a command line and passes it to run(), which waits
 * for the program under a time limit and returns its exit code and both output streams. Text and
 * pictures that go to files are written to a scratch folder, read back and removed at once.
 * Pictures become RGB pixels with a scale, which the Picture methods measure in points from the
 * top left corner.
 */
#include "second_reader.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace second_reader {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so callers treat a missing output like an
// empty one. Binary mode matters for the pictures.
std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // Without a PATH the usual system folders are searched.
  std::string folders = path ? path : "/usr/bin:/bin";
  // For "/usr/bin:/bin" the first field is 0 to 8, the next starts at 9 and ends at the string's
  // size, 13. Then start is 14 and the loop ends.
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    // Empty fields between colons are skipped.
    if (end > start && access((folders.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// A scratch folder of this process's own for the readers' output, removed
// when the process ends. Made again once gone: a test that points TMPDIR
// at a folder of its own removes that folder with everything in it.
fs::path scratchFolder() {
  struct Folder {
    fs::path path;
    void make() {
      std::string pattern = (fs::temp_directory_path() / "second-reader-XXXXXX").string();
      // mkdtemp writes the folder's real name over the X's in `pattern`, so the path is taken from
      // it after the call. On failure the path stays empty.
      path = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    // Uses the error code form because an exception must not leave a destructor.
    ~Folder() {
      std::error_code ignored;
      if (!path.empty()) fs::remove_all(path, ignored);
    }
  };
  // Static, so the destructor runs when the process ends normally and the folder is shared by the
  // calls before that.
  static Folder folder;
  std::error_code error;
  if (folder.path.empty() || !fs::is_directory(folder.path, error)) folder.make();
  // The fallback is not stored in folder.path; otherwise the destructor would delete the system's
  // temporary folder.
  return folder.path.empty() ? fs::temp_directory_path() : folder.path;
}

// Gives out a fresh name and creates nothing; the program that is run makes the file. The counter
// keeps two calls with the same stem apart.
fs::path scratchFile(const std::string& stem) {
  static int counter = 0;
  return scratchFolder() / (stem + "-" + std::to_string(++counter));
}

// Reads a binary PPM (P6, maxval 255) as poppler and Ghostscript write it;
// Ghostscript puts a comment line in the header.
Picture readPpm(const fs::path& path, double dpi) {
  // Stays empty unless the whole file proves sound, so callers see a failed rendering as an empty
  // picture.
  Picture picture;
  const std::string data = readWhole(path);
  size_t at = 0;
  // Skips blanks and comment lines, then takes the characters up to the next blank. "P6", a
  // comment line, "612 792" and "255" give the four tokens P6, 612, 792 and 255. At the end of the
  // data it returns an empty string, which atoi turns into 0 and the check below rejects.
  auto nextToken = [&]() -> std::string {
    while (at < data.size()) {
      if (data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(data[at]))) {
        ++at;
      } else {
        break;
      }
    }
    const size_t start = at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    return data.substr(start, at - start);
  };
  const std::string magic = nextToken();
  const int width = std::atoi(nextToken().c_str());
  const int height = std::atoi(nextToken().c_str());
  const int maxval = std::atoi(nextToken().c_str());
  // Exactly one byte is skipped: the first pixel may itself have the value of a blank or of '#',
  // so nextToken must not be used here.
  const size_t offset = at + 1;  // one blank after the header
  if (magic != "P6" || width <= 0 || height <= 0 || maxval != 255) return picture;
  // The cast comes first, so that the product is computed in size_t and not in int. Three bytes
  // for each pixel.
  const size_t bytes = size_t(width) * height * 3;
  // A picture cut short, as by a program that stopped midway, is refused.
  if (data.size() < offset + bytes) return picture;
  picture.width = width;
  picture.height = height;
  // A point is 1/72 inch, so 144 dpi gives 2 pixels per point.
  picture.pixelsPerPoint = dpi / 72.0;
  picture.rgb.assign(data.begin() + offset, data.begin() + offset + bytes);
  return picture;
}

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Without a password the option is left out altogether, not passed with an empty value.
std::vector<std::string> popplerPassword(const std::string& password) {
  if (password.empty()) return {};
  return {"-upw", password};
}

// Ghostscript's command for one page; it draws the page as shown (rotation
// applied), like poppler.
std::vector<std::string> ghostscript(const std::string& password, int pageNumber, std::vector<std::string> tail) {
  const std::string page = std::to_string(pageNumber);
  // First and last page are the same, so one page is processed. -dNOPAUSE and -dBATCH keep
  // Ghostscript from waiting for a key or a prompt. The tail ends with the PDF, as options have to
  // come before the file they apply to.
  std::vector<std::string> head{"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-dFirstPage=" + page,
                                "-dLastPage=" + page};
  if (!password.empty()) head.push_back("-sPDFPassword=" + password);
  return with(head, tail);
}

// Half open: x1 and y1 are the first column and row outside the box.
struct PixelBox {
  int x0, y0, x1, y1;
};

// Turns points into pixels, cut down to whole numbers and held within the picture. The corners may
// come in either order. At 2 pixels per point on a picture 200 pixels wide, 10 to 150 points
// become columns 20 to 200, as 300 is beyond the edge.
PixelBox pixelBox(const Picture& picture, double left, double top, double right, double bottom) {
  auto clampX = [&](double v) { return std::clamp(int(v * picture.pixelsPerPoint), 0, picture.width); };
  auto clampY = [&](double v) { return std::clamp(int(v * picture.pixelsPerPoint), 0, picture.height); };
  return {clampX(std::min(left, right)), clampY(std::min(top, bottom)), clampX(std::max(left, right)),
          clampY(std::max(top, bottom))};
}

// One channel under 200 is enough, so pure yellow (255, 255, 0) counts as ink, while white and
// light greys from 200 up do not.
bool isInk(const uint8_t* p) { return p[0] < 200 || p[1] < 200 || p[2] < 200; }

}  // namespace

// An empty result means that the tools are there; otherwise the text names the missing ones and
// can be shown as it is.
std::string missingTools() {
  std::string missing;
  for (const char* tool : {"qpdf", "pdfinfo", "pdftotext", "pdftoppm", "gs"})
    if (!onPath(tool)) missing += std::string(missing.empty() ? "" : " ") + tool;
  return missing.empty() ? missing : "not installed: " + missing + " (apt-get install qpdf poppler-utils ghostscript)";
}

namespace {
constexpr int kReaderSeconds = 300;
constexpr int kTimedOut = 124;  // timeout's exit code when it stopped the reader
}  // namespace

// Runs the program without a shell, so arguments need no quoting. `arguments` must not be empty.
// Output goes to files and not to pipes: a pipe that nobody reads would fill up and block the
// program while this function waits for it.
Output run(const std::vector<std::string>& arguments) {
  Output output;
  const fs::path outPath = scratchFile("out"), errPath = scratchFile("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A program that asks for input, such as a password, gets the end of the file at once instead of
  // waiting.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // A reader that spins on a bad file fails its test instead of holding
  // the whole run; the limit is far beyond any reader's time on a test file.
  std::vector<std::string> limited{"timeout", "--kill-after=10", std::to_string(kReaderSeconds)};
  // The real command follows timeout's own arguments. After 300 seconds timeout ends the reader,
  // and 10 seconds later it kills one that is still there.
  limited.insert(limited.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The spawn call wants char* but does not change the strings. `limited` must stay as it is from
  // here on, since argv points into it.
  for (const std::string& argument : limited) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The "p" form looks for timeout on the PATH, and timeout then does the same for the reader.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    int status = 0;
    // A signal can interrupt the wait; giving up then would leave the child unfinished and its
    // output half read.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  output.out = readWhole(outPath);
  output.err = readWhole(errPath);
  // Added to the error text, so that a caller who prints the messages also shows why the reader
  // stopped.
  if (output.exitCode == kTimedOut) output.err += arguments[0] + " did not finish within its time limit\n";
  std::error_code ignored;
  fs::remove(outPath, ignored);
  fs::remove(errPath, ignored);
  return output;
}

// Returns an empty string for a file without complaint. Warnings count as problems here, unlike in
// qpdfExpanded.
std::string qpdfProblems(const std::string& pdf, const std::string& password) {
  std::vector<std::string> arguments{"qpdf"};
  if (!password.empty()) arguments.push_back("--password=" + password);
  arguments.insert(arguments.end(), {"--check", pdf});
  const Output output = run(arguments);
  // qpdf exits 0 when clean, 3 with warnings, 2 with errors.
  if (output.exitCode == 0) return {};
  return "qpdf exit " + std::to_string(output.exitCode) + ": " + output.err + output.out;
}

std::string qpdfExpanded(const std::string& pdf, const std::string& password) {
  // The last argument "-" sends the rewritten file to standard output, so the expanded PDF arrives
  // as the text of output.out.
  const Output output =
      run({"qpdf", "--password=" + password, "--decrypt", "--qdf", "--object-streams=disable", pdf, "-"});
  // Exit 3: written, with warnings.
  return output.exitCode == 0 || output.exitCode == 3 ? output.out : std::string();
}

// Keeps just the lines that state a permission, in qpdf's order. Empty when qpdf does not exit
// with 0, which includes warnings.
std::string qpdfPermissions(const std::string& pdf, const std::string& password) {
  const Output output = run({"qpdf", "--show-encryption", "--password=" + password, pdf});
  if (output.exitCode != 0) return {};
  std::string permissions;
  std::istringstream lines(output.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with(": allowed") || line.ends_with(": not allowed")) permissions += line + "\n";
  }
  return permissions;
}

// -1 stands for a file that pdfinfo could not read or for which it gave no page count.
int popplerPageCount(const std::string& pdf, const std::string& password) {
  const std::string pages = popplerInfoEntry(pdf, "Pages", password);
  return pages.empty() ? -1 : std::atoi(pages.c_str());
}

std::string popplerMetadata(const std::string& pdf, const std::string& password) {
  const Output output = run(with(with({"pdfinfo", "-meta"}, popplerPassword(password)), {pdf}));
  return output.exitCode == 0 ? output.out : std::string();
}

std::string popplerInfoEntry(const std::string& pdf, const std::string& key, const std::string& password) {
  const Output output = run(with(with({"pdfinfo", "-rawdates", "-enc", "UTF-8"}, popplerPassword(password)), {pdf}));
  if (output.exitCode != 0) return {};
  // "Key:", blanks up to a column, the value, the line's end.
  const std::string label = key + ":";
  for (size_t start = 0; start < output.out.size();) {
    const size_t end = std::min(output.out.find('\n', start), output.out.size());
    const std::string line = output.out.substr(start, end - start);
    // Compared at the start of the line, so the same word inside another entry's value does not
    // match. The first matching line wins.
    if (line.compare(0, label.size(), label) == 0) {
      const size_t value = line.find_first_not_of(' ', label.size());
      // An entry with nothing after the label gives the same empty string as an entry that is
      // absent.
      return value == std::string::npos ? std::string() : line.substr(value);
    }
    start = end + 1;
  }
  return {};
}

// Returns what was extracted even after a failure. `messages` tells the two apart: it starts with
// "exit" and the code when pdftotext failed, and otherwise holds its warnings.
std::string popplerText(const std::string& pdf, int pageNumber, std::string* messages, const std::string& password) {
  const std::string page = std::to_string(pageNumber);
  const Output output =
      run(with(with({"pdftotext", "-f", page, "-l", page, "-enc", "UTF-8"}, popplerPassword(password)), {pdf, "-"}));
  if (messages) *messages = output.exitCode == 0 ? output.err : "exit " + std::to_string(output.exitCode) + ": " + output.err;
  return output.out;
}

std::string ghostscriptText(const std::string& pdf, int pageNumber, std::string* messages,
                            const std::string& password) {
  const fs::path text = scratchFile("gs-text");
  // The text goes to a file of its own because Ghostscript also prints messages to standard
  // output, which would mix with the page's text.
  const Output output = run(ghostscript(password, pageNumber, {"-sDEVICE=txtwrite", "-sOutputFile=" + text.string(), pdf}));
  if (messages) *messages = output.exitCode == 0 ? output.err + output.out : "exit " + std::to_string(output.exitCode) + ": " + output.err + output.out;
  std::string result = readWhole(text);
  std::error_code ignored;
  fs::remove(text, ignored);
  return result;
}

Picture popplerPicture(const std::string& pdf, int pageNumber, double dpi, std::string* messages,
                       const std::string& password) {
  const std::string page = std::to_string(pageNumber);
  const fs::path stem = scratchFile("poppler");
  const Output output = run(with(with({"pdftoppm", "-r", std::to_string(dpi), "-f", page, "-l", page, "-singlefile"},
                                      popplerPassword(password)),
                                 {pdf, stem.string()}));
  if (messages) *messages = output.err;
  // With -singlefile pdftoppm adds ".ppm" to the stem and no page number, so the name is known
  // beforehand.
  const fs::path file = stem.string() + ".ppm";
  Picture picture = readPpm(file, dpi);
  std::error_code ignored;
  fs::remove(file, ignored);
  return picture;
}

Picture ghostscriptPicture(const std::string& pdf, int pageNumber, double dpi, std::string* messages,
                           const std::string& password) {
  const fs::path file = scratchFile("gs-picture");
  // The resolution is written with six decimals, for example "-r144.000000", so fractions of a dpi
  // are kept up to there.
  const Output output = run(ghostscript(password, pageNumber,
                                        {"-r" + std::to_string(dpi), "-sDEVICE=ppmraw", "-sOutputFile=" + file.string(), pdf}));
  if (messages) *messages = output.err + output.out;
  Picture picture = readPpm(file, dpi);
  std::error_code ignored;
  fs::remove(file, ignored);
  return picture;
}

// Counts the ink pixels in a box given in points, measured down from the top. An empty picture
// gives 0, so a test for blank space should also check that there is a picture.
int Picture::inkIn(double left, double top, double right, double bottom) const {
  if (empty()) return 0;
  const PixelBox box = pixelBox(*this, left, top, right, bottom);
  int ink = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) ink += isInk(pixel(x, y));
  return ink;
}

double Picture::inkFractionIn(double left, double top, double right, double bottom) const {
  if (empty()) return 0;
  const PixelBox box = pixelBox(*this, left, top, right, bottom);
  const int area = (box.x1 - box.x0) * (box.y1 - box.y0);
  // A box with no pixels, for instance one wholly off the page, gives 0 and avoids a division by
  // zero.
  return area > 0 ? double(inkIn(left, top, right, bottom)) / area : 0;
}

// The mean colour of the ink alone: paper is left out, so thin text gives its own colour and not a
// pale mixture. {-1, -1, -1} means no ink was found, which no real colour can equal.
std::vector<double> Picture::meanInkIn(double left, double top, double right, double bottom) const {
  std::vector<double> sum{0, 0, 0};
  int count = 0;
  if (!empty()) {
    const PixelBox box = pixelBox(*this, left, top, right, bottom);
    for (int y = box.y0; y < box.y1; ++y)
      for (int x = box.x0; x < box.x1; ++x) {
        const uint8_t* p = pixel(x, y);
        if (!isInk(p)) continue;
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
        ++count;
      }
  }
  if (count == 0) return {-1, -1, -1};
  for (double& channel : sum) channel /= count;
  return sum;
}

// The smallest box, in points, around the pixels that differ by more than `tolerance` in at least
// one channel. Pictures of different size cannot be compared and give -1 in each field.
Bounds differingBounds(const Picture& a, const Picture& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return {-1, -1, -1, -1};
  // Starts inside out, so the first differing pixel sets all four edges; x1 still at -1 afterwards
  // means that none was found.
  int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const uint8_t* p = a.pixel(x, y);
      const uint8_t* q = b.pixel(x, y);
      if (std::abs(p[0] - q[0]) <= tolerance && std::abs(p[1] - q[1]) <= tolerance &&
          std::abs(p[2] - q[2]) <= tolerance)
        continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  if (x1 < 0) return {};
  const double scale = a.pixelsPerPoint;
  // The + 1 includes the last differing pixel. Columns 20 to 29 at 2 pixels per point give 10 to
  // 15 points.
  return {x0 / scale, y0 / scale, (x1 + 1) / scale, (y1 + 1) / scale};
}

}  // namespace second_reader
