#include "support/DirUtils.h"

#include <algorithm>
#include <optional>
#include <string>

#include "support/TextTokens.h"

namespace quarvel {
inline namespace support {
namespace {

constexpr std::size_t kScanned = 134;   // characters of a spec that are looked at
constexpr std::size_t kMaxRun = 66;     // one run of name characters
constexpr std::size_t kMaxDevice = 33;  // device name with its colon
constexpr std::size_t kMaxComponent = 32;
constexpr std::size_t kMaxPath = 132;  // path with the "/" of its last component
constexpr std::size_t kMaxName = 32;
constexpr std::size_t kMaxExt = 33;  // extension with its dot

constexpr std::string_view kNameChars = ".ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$&@!_^- ";
constexpr std::string_view kWildChars = "#?|()";

bool EdgeBlank(std::string_view text) {
  return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

// A part quoted for a message.
std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// "the name 'X' is 33 characters long; it may have at most 32", the length
// counted as counted says (" before its colon").
std::string LengthRule(std::string_view part, std::string_view shown, std::size_t length,
                       std::size_t most, std::string_view counted) {
  return std::string(part) + " " + Quoted(shown) + " is " + std::to_string(length) +
         " characters long" + std::string(counted) + "; it may have at most " +
         std::to_string(most);
}

std::string LengthRule(std::string_view part, std::string_view text, std::size_t most,
                       std::string_view counted = "") {
  return LengthRule(part, text, text.size(), most, counted);
}

std::string BlankRule(std::string_view part, std::string_view text) {
  return std::string(part) + " " + Quoted(text) + (text.front() == ' ' ? " begins" : " ends") +
         " with a blank, which it may not";
}

// The character that starts at the front of text as a message shows it:
// valid UTF-8 and printable ASCII as they are, any other byte as \xNN.
std::string CharacterShown(std::string_view text) {
  const auto byte = static_cast<unsigned char>(text.front());
  const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
  bool valid = byte >= 0xC2 ? length <= text.size() : byte >= 0x20 && byte < 0x7F;
  for (std::size_t i = 1; valid && i < length; ++i)
    valid = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  if (valid) return std::string(text.substr(0, length));
  constexpr std::string_view kHex = "0123456789ABCDEF";
  return std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

template <std::size_t N>
void CopyField(std::string_view text, std::array<char, N>& field) {
  field.fill('\0');
  std::copy_n(text.begin(), std::min(text.size(), N), field.begin());
}

// Splits one spec; the parts are checked as they are found and copied into
// the caller's FileSpec only when the whole spec was valid.
class SpecScanner {
 public:
  SpecScanner(std::string_view spec, bool wildcardsAllowed)
      : input_(spec.substr(0, std::min(spec.find('\0'), kScanned))),
        wildcardsAllowed_(wildcardsAllowed) {}

  // The parts, or the refusal of spec: the part at fault and why.
  Expected<FileSpec> Explode(std::string_view spec) {
    Run();
    // Valid only when the scan reached the end of the input.
    if (ok_ && stop_ != '\0') BadCharacter();
    if (ok_ && device_.empty() && path_.empty() && name_.empty() && ext_.empty())
      Refuse(SpecPart::Whole, "the path is empty");
    if (!ok_) return NumberedError(std::string(spec), part_, std::move(reason_));
    FileSpec result;
    CopyField(device_, result.device);
    CopyField(path_, result.path);
    CopyField(name_, result.name);
    CopyField(ext_, result.ext);
    return result;
  }

 private:
  enum class State { Start, FinDev, InPath, FinName, Done };

  void Run() {
    State state = State::Start;
    while (ok_ && state != State::Done) {
      switch (state) {
        case State::Start:
          Scan();
          if (stop_ == ':') {
            device_ = token_;
            state = State::FinDev;
          } else {
            state = PathOrName();
          }
          break;
        case State::FinDev:
          device_.push_back(':');
          if (device_.size() > kMaxDevice) {
            Refuse(SpecPart::Device, LengthRule("the device", device_, device_.size() - 1,
                                                kMaxDevice - 1, " before its colon"));
            break;
          }
          if (wild_) {
            Refuse(SpecPart::Device, Wildcard("the device", device_));
            break;
          }
          Scan();
          if (stop_ == ':') {
            Refuse(SpecPart::Device, "'" + token_ + ":' is a second device after " +
                                         Quoted(device_) + "; a path has at most one");
          } else {
            state = PathOrName();
          }
          break;
        case State::InPath:
          path_.push_back('/');
          Scan();
          if (stop_ == ':') {
            Refuse(SpecPart::Device, "the device '" + token_ + ":' follows the directories " +
                                         Quoted(path_) + "; a device may only stand first");
          } else if (stop_ == '/') {
            AddComponent();
          } else {
            state = State::FinName;
          }
          break;
        case State::FinName:
          FinishName();
          state = State::Done;
          break;
        case State::Done:
          break;
      }
    }
  }

  // After the first component past any device: a "/" makes it the first
  // directory of the path, anything else makes it the name.
  State PathOrName() {
    if (stop_ != '/') return State::FinName;
    path_.clear();
    AddComponent();
    return State::InPath;
  }

  // Reading at or past the end gives a character 0 and still advances.
  char Read() { return pos_ < input_.size() ? input_[pos_++] : (++pos_, '\0'); }

  // The first refusal is the one the fault tells.
  void Refuse(SpecPart part, std::string reason) {
    if (ok_) {
      part_ = part;
      reason_ = std::move(reason);
    }
    ok_ = false;
  }

  static std::string Wildcard(std::string_view part, std::string_view text) {
    return std::string(part) + " " + Quoted(text) +
           " holds a wildcard character, which only the name may hold";
  }

  // The scan stopped at a character that is neither a name character nor a
  // separator: the part it stands in, up to the next separator, and it.
  void BadCharacter() {
    const std::size_t at = pos_ - 1;
    const std::size_t start = at - token_.size();
    const std::size_t end = input_.find_first_of("/:", at);
    const std::string_view part = input_.substr(start, end - start);
    const char separator = end == std::string_view::npos ? '\0' : input_[end];
    const bool ascii = static_cast<unsigned char>(input_[at]) < 0x80;
    Refuse(separator == '/'   ? SpecPart::Directory
           : separator == ':' ? SpecPart::Device
                              : SpecPart::Name,
           std::string(separator == '/'   ? "the directory "
                       : separator == ':' ? "the device "
                                          : "the name ") +
               Quoted(part) + " holds " +
               (input_[at] == '\'' ? "\"'\"" : Quoted(CharacterShown(input_.substr(at)))) +
               (ascii ? "" : ", a character outside ASCII") +
               "; a path here may hold only the letters A to Z, digits, blanks and . $ & @ ! _ "
               "^ -");
  }

  // A run of name characters longer than any part may be: told as the
  // part it would have been.
  void LongRun() {
    if (stop_ == '/') {
      Refuse(SpecPart::Directory, LengthRule("the directory", token_, kMaxComponent));
    } else if (stop_ == ':') {
      Refuse(SpecPart::Device, LengthRule("the device", token_ + ":", token_.size(), kMaxDevice - 1,
                                          " before its colon"));
    } else if (lastDot_ && token_.size() - *lastDot_ > kMaxExt) {
      Refuse(SpecPart::Extension,
             LengthRule("the extension", std::string_view(token_).substr(*lastDot_), kMaxExt,
                        " with its dot"));
    } else {
      Refuse(SpecPart::Name,
             LengthRule("the name",
                        std::string_view(token_).substr(0, lastDot_.value_or(token_.size())),
                        kMaxName));
    }
  }

  bool IsNameChar(char c) const {
    if (c != '\0' && kNameChars.find(UpperAscii(c)) != std::string_view::npos) return true;
    return wildcardsAllowed_ && c != '\0' && kWildChars.find(c) != std::string_view::npos;
  }

  // Collects the next run of name characters; the character after it is the
  // stop character.
  void Scan() {
    token_.clear();
    lastDot_.reset();
    for (char c = Read();; c = Read()) {
      if (!IsNameChar(c)) {
        stop_ = c;
        break;
      }
      if (c == '.') lastDot_ = token_.size();
      if (kWildChars.find(c) != std::string_view::npos) wild_ = true;
      token_.push_back(c);
    }
    if (token_.size() > kMaxRun) LongRun();
  }

  void AddComponent() {
    using Part = SpecPart;
    if (token_.size() > kMaxComponent) {
      Refuse(Part::Directory, LengthRule("the directory", token_, kMaxComponent));
    } else if (path_.size() + token_.size() >= kMaxPath) {
      Refuse(Part::Directory, LengthRule("the directory part", path_ + token_ + "/", kMaxPath,
                                         " with its last '/'"));
    } else if (EdgeBlank(token_)) {
      Refuse(Part::Directory, BlankRule("the directory", token_));
    } else if (wild_) {
      Refuse(Part::Directory, Wildcard("the directory", token_));
    } else {
      path_ += token_;
    }
  }

  void FinishName() {
    if (!token_.empty()) {
      if (!lastDot_ || *lastDot_ + 1 == token_.size()) {
        name_ = token_;
      } else {
        name_ = token_.substr(0, *lastDot_);
        ext_ = token_.substr(*lastDot_);
      }
      if (ext_.size() > kMaxExt) {
        Refuse(SpecPart::Extension, LengthRule("the extension", ext_, kMaxExt, " with its dot"));
      } else if (ext_.find(' ') != std::string::npos) {
        Refuse(SpecPart::Extension,
               "the extension " + Quoted(ext_) + " holds a blank, which it may not");
      }
    }
    if (name_.size() > kMaxName) {
      Refuse(SpecPart::Name, LengthRule("the name", name_, kMaxName));
    } else if (EdgeBlank(name_)) {
      Refuse(SpecPart::Name, BlankRule("the name", name_));
    }
  }

  std::string_view input_;
  bool wildcardsAllowed_;
  std::size_t pos_ = 0;
  std::string token_;
  std::optional<std::size_t> lastDot_;
  char stop_ = '\0';
  bool ok_ = true;
  bool wild_ = false;
  std::string device_, path_, name_, ext_;
  // The first refusal: the part at fault and the rule it breaks.
  SpecPart part_ = SpecPart::Whole;
  std::string reason_;
};

}  // namespace

Expected<FileSpec> ExplodeFileName(std::string_view spec, Wildcards wildcards) {
  return SpecScanner(spec, wildcards == Wildcards::Allowed).Explode(spec);
}

}  // namespace support
}  // namespace quarvel
