#pragma once

#include <compare>
#include <string>

namespace ui {

// A language as the system or the user names it: a language code with an
// optional script ("Hant") and an optional country ("TW"). An empty code means
// the part is absent. The codes are kept as given; callers that must treat
// deprecated codes as their replacements canonicalise them first.
class Locale {
 public:
  Locale() = default;
  explicit Locale(std::string languageCode, std::string countryCode = {});
  static Locale fromSubtags(std::string languageCode, std::string scriptCode = {},
                            std::string countryCode = {});

  const std::string& languageCode() const { return languageCode_; }
  const std::string& scriptCode() const { return scriptCode_; }
  const std::string& countryCode() const { return countryCode_; }
  bool hasScript() const { return !scriptCode_.empty(); }
  bool hasCountry() const { return !countryCode_.empty(); }

  // "zh_Hant_TW", "en": the form used in messages.
  std::string toString() const;
  // "zh-Hant-TW": the BCP 47 form.
  std::string toLanguageTag() const;

  friend bool operator==(const Locale&, const Locale&) = default;
  friend std::strong_ordering operator<=>(const Locale&, const Locale&) = default;

 private:
  std::string languageCode_;
  std::string scriptCode_;
  std::string countryCode_;
};

}  // namespace ui
