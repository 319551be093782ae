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

  bool Explode(FileSpec& result) {
    Run();
    // Valid only when the scan reached the end of the input.
    if (!ok_ || stop_ != '\0') return false;
    if (device_.empty() && path_.empty() && name_.empty() && ext_.empty()) return false;
    CopyField(device_, result.device);
    CopyField(path_, result.path);
    CopyField(name_, result.name);
    CopyField(ext_, result.ext);
    return true;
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
          if (device_.size() > kMaxDevice || wild_) {
            ok_ = false;
            break;
          }
          Scan();
          if (stop_ == ':') {
            ok_ = false;  // a second device
          } else {
            state = PathOrName();
          }
          break;
        case State::InPath:
          path_.push_back('/');
          Scan();
          if (stop_ == ':') {
            ok_ = false;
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
    if (token_.size() > kMaxRun) ok_ = false;
  }

  void AddComponent() {
    if (token_.size() > kMaxComponent || path_.size() + token_.size() >= kMaxPath ||
        EdgeBlank(token_) || wild_) {
      ok_ = false;
      return;
    }
    path_ += token_;
  }

  void FinishName() {
    if (!token_.empty()) {
      if (!lastDot_ || *lastDot_ + 1 == token_.size()) {
        name_ = token_;
      } else {
        name_ = token_.substr(0, *lastDot_);
        ext_ = token_.substr(*lastDot_);
      }
      if (ext_.size() > kMaxExt || ext_.find(' ') != std::string::npos) ok_ = false;
    }
    if (!name_.empty() && (name_.size() > kMaxName || EdgeBlank(name_))) ok_ = false;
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
};

}  // namespace

void ClrFileSpec(FileSpec& spec) {
  spec.device.fill('\0');
  spec.path.fill('\0');
  spec.name.fill('\0');
  spec.ext.fill('\0');
}

bool ExplodeFileName(std::string_view spec, Wildcards wildcards, FileSpec& result) {
  ClrFileSpec(result);
  return SpecScanner(spec, wildcards == Wildcards::Allowed).Explode(result);
}

}  // namespace support
}  // namespace quarvel
