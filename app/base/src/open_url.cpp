#include "base/src/open_url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>
#include <vector>

#include "base/src/file_util.h"
#include "base/src/logger.h"
#include "base/src/text_util.h"

extern char** environ;

namespace folivra {
namespace {

constexpr std::string_view kFromParameter = "from=Folivra-windows";

std::mutex openerMutex;
URLOpener& openerOverride() {
  static URLOpener opener;
  return opener;
}

std::string lowerCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
  return result;
}

// The scheme as written; empty when the text has none or holds characters
// that no address may carry.
std::string_view schemeOf(std::string_view text) {
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; })) return {};
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return {};
  std::string_view scheme = text.substr(0, colon);
  bool valid = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
  return valid ? scheme : std::string_view();
}

// The host of an address with an authority ("//host"), in lower case.
std::string hostOf(std::string_view address, std::size_t schemeLength) {
  std::string_view rest = address.substr(schemeLength + 1);
  if (!rest.starts_with("//")) return {};
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) return {};  // an IP literal is never the product's site
  return lowerCase(authority.substr(0, authority.find(':')));
}

bool isMakerHost(const std::string& host) {
  if (host == kMakerWebDomain) return true;
  std::string suffix = "." + std::string(kMakerWebDomain);
  return host.size() > suffix.size() && host.ends_with(suffix);
}

// The address with the "from" parameter added to its query, before any fragment.
std::string withFromParameter(std::string_view address) {
  std::size_t hash = address.find('#');
  std::string_view beforeFragment = address.substr(0, hash);
  std::string_view fragment = hash == std::string_view::npos ? std::string_view() : address.substr(hash);
  std::string result(beforeFragment);
  std::size_t question = beforeFragment.find('?');
  if (question == std::string_view::npos) {
    result += "?";
  } else if (question + 1 < beforeFragment.size() && !beforeFragment.ends_with('&')) {
    result += "&";
  }
  result += kFromParameter;
  result += fragment;
  return result;
}

// Whether a mailto parameter asks the mail program to take in a local file:
// some programs attach or insert the file named, whatever the user meant to
// send. Its name is compared as a mail program may read it: decoded (again
// while that changes it), in lower case, without what is left of an ampersand
// a web page wrote as an HTML entity ("&amp;attach" splits into "amp;attach").
bool mailtoParameterTakesAFile(std::string_view parameter) {
  std::string name(parameter.substr(0, parameter.find('=')));
  for (;;) {
    const auto decoded = percentDecode(name);
    if (!decoded) return true;  // a name that cannot be read is not passed on either
    std::string next = lowerCase(trim(*decoded));
    for (bool stripped = true; stripped;) {
      stripped = false;
      for (const std::string_view entity : {"amp;", "#38;", "#x26;"}) {
        if (next.starts_with(entity)) {
          next.erase(0, entity.size());
          stripped = true;
        }
      }
    }
    if (next == name) break;
    name = std::move(next);
  }
  return name.starts_with("attach") || name == "insert";
}

// A mailto address without the parameters that would take in local files.
std::string withoutFileParameters(std::string_view address) {
  const std::size_t question = address.find('?');
  if (question == std::string_view::npos) return std::string(address);
  std::string result(address.substr(0, question));
  std::string_view query = address.substr(question + 1);
  char separator = '?';
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view parameter = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (parameter.empty()) continue;
    if (mailtoParameterTakesAFile(parameter)) {
      Logger::warn("[openURL] mailto parameter naming a local file removed");
      continue;
    }
    result += separator;
    result += parameter;
    separator = '&';
  }
  return result;
}

// The desktop's opener, started with an argument vector and reaped off the
// loop thread.
void launchDesktopOpener(const std::string& address) {
  std::thread([address] {
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
}

}  // namespace

std::string prepareURLToOpen(std::string_view text) {
  std::string_view address = trim(text);
  if (address.empty()) {
    Logger::warn("[openURL] 空 URL,忽略");
    return {};
  }
  std::string_view scheme = schemeOf(address);
  if (scheme.empty()) {
    Logger::warn("[openURL] 无法解析的 URL,忽略: " + escapeControlCharacters(address));
    return {};
  }
  std::string lowerScheme = lowerCase(scheme);
  if (lowerScheme == "mailto") return withoutFileParameters(address);
  if (lowerScheme != "http" && lowerScheme != "https") {
    Logger::warn("[openURL] 不放行的 scheme,忽略: " + escapeControlCharacters(scheme));
    return {};
  }
  if (isMakerHost(hostOf(address, scheme.size()))) return withFromParameter(address);
  return std::string(address);
}

void openURL(std::string_view text) {
  std::string address = prepareURLToOpen(text);
  if (address.empty()) return;
  URLOpener opener;
  {
    std::lock_guard lock(openerMutex);
    opener = openerOverride();
  }
  if (opener) {
    opener(address);
  } else {
    launchDesktopOpener(address);
  }
}

void setURLOpenerForTesting(URLOpener opener) {
  std::lock_guard lock(openerMutex);
  openerOverride() = std::move(opener);
}

}  // namespace folivra
