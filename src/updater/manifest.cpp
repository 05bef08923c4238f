#include "updater/manifest.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace zentaria {
namespace {

using Json = nlohmann::json;

// `key` folded for a comparison without regard to letter case: ASCII letters in lower case, and
// the two non-ASCII letters whose simple case folding is an ASCII letter (U+017F long s, U+212A
// Kelvin sign) replaced by it.
std::string foldKey(std::string_view key) {
  std::string folded;
  folded.reserve(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (key.substr(i).starts_with("\xC5\xBF")) {
      folded.push_back('s');
      i += 1;
    } else if (key.substr(i).starts_with("\xE2\x84\xAA")) {
      folded.push_back('k');
      i += 2;
    } else {
      folded.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }
  }
  return folded;
}

// Receives the parser's events and fills the FileList, failing on the first value of a wrong type.
class FileListReader final : public nlohmann::json_sax<Json> {
 public:
  FileList list;
  std::string error;  // why decoding stopped, when it did

  bool null() override { return scalar("null", nullptr, true); }
  bool boolean(bool) override { return scalar("boolean", nullptr, false); }
  bool number_integer(number_integer_t) override { return scalar("number", nullptr, false); }
  bool number_unsigned(number_unsigned_t) override { return scalar("number", nullptr, false); }
  bool number_float(number_float_t, const string_t&) override { return scalar("number", nullptr, false); }
  bool binary(binary_t&) override { return scalar("binary", nullptr, false); }
  bool string(string_t& value) override { return scalar("string", &value, false); }

  bool start_object(std::size_t) override {
    if (skipDepth_ > 0 || expect_ == Expect::Ignored) return startSkipping();
    switch (expect_) {
      case Expect::Manifest: expect_ = Expect::ManifestKey; return true;
      case Expect::Entry:
        list.Files.emplace_back();
        expect_ = Expect::EntryKey;
        return true;
      case Expect::Files: return wrongType("object", "\"files\"", "an array");
      case Expect::Field: return wrongType("object", fieldName(), "a string");
      default: return true;
    }
  }

  bool end_object() override {
    if (skipDepth_ > 0) return endSkipping();
    expect_ = expect_ == Expect::EntryKey ? Expect::Entry : Expect::Done;
    return true;
  }

  bool start_array(std::size_t) override {
    if (skipDepth_ > 0 || expect_ == Expect::Ignored) return startSkipping();
    switch (expect_) {
      case Expect::Manifest: return wrongType("array", "the manifest", "an object");
      case Expect::Files:
        list.Files.clear();
        expect_ = Expect::Entry;
        return true;
      case Expect::Entry: return wrongType("array", entryName(), "an object");
      case Expect::Field: return wrongType("array", fieldName(), "a string");
      default: return true;
    }
  }

  bool end_array() override {
    if (skipDepth_ > 0) return endSkipping();
    expect_ = Expect::ManifestKey;  // the only array read is "files"
    return true;
  }

  bool key(string_t& name) override {
    if (skipDepth_ > 0) return true;
    const std::string folded = foldKey(name);
    if (expect_ == Expect::ManifestKey) {
      expect_ = folded == "files" ? Expect::Files : Expect::Ignored;
      afterValue_ = Expect::ManifestKey;
    } else {
      field_ = folded == "name" ? &FileEntry::Name
               : folded == "path" ? &FileEntry::Path
               : folded == "url" ? &FileEntry::URL
               : folded == "sha256" ? &FileEntry::SHA256
                                    : nullptr;
      fieldKey_ = folded;
      expect_ = field_ != nullptr ? Expect::Field : Expect::Ignored;
      afterValue_ = Expect::EntryKey;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error = e.what();
    return false;
  }

 private:
  enum class Expect { Manifest, ManifestKey, Files, Entry, EntryKey, Field, Ignored, Done };

  // A scalar value of `type` (`text` for a string) where the state says what is expected.
  bool scalar(const char* type, string_t* text, bool isNull) {
    if (skipDepth_ > 0) return true;
    switch (expect_) {
      case Expect::Manifest:
        if (!isNull) return wrongType(type, "the manifest", "an object");
        expect_ = Expect::Done;
        return true;
      case Expect::Files:
        if (!isNull) return wrongType(type, "\"files\"", "an array");
        list.Files.clear();
        break;
      case Expect::Entry:
        if (!isNull) return wrongType(type, entryName(), "an object");
        list.Files.emplace_back();
        return true;
      case Expect::Field:
        if (!isNull && text == nullptr) return wrongType(type, fieldName(), "a string");
        list.Files.back().*field_ = text != nullptr ? std::move(*text) : std::string();
        break;
      default: break;
    }
    expect_ = afterValue_;
    return true;
  }

  bool startSkipping() {
    ++skipDepth_;
    return true;
  }

  bool endSkipping() {
    if (--skipDepth_ == 0) expect_ = afterValue_;
    return true;
  }

  bool wrongType(const char* type, const std::string& where, const char* wanted) {
    error = "cannot use " + std::string(type) + " as " + where + ", which must be " + wanted;
    return false;
  }

  std::string entryName() const { return "files[" + std::to_string(list.Files.size()) + "]"; }
  std::string fieldName() const {
    return "files[" + std::to_string(list.Files.size() - 1) + "]." + fieldKey_;
  }

  Expect expect_ = Expect::Manifest;
  Expect afterValue_ = Expect::Done;
  std::string FileEntry::*field_ = nullptr;
  std::string fieldKey_;
  int skipDepth_ = 0;
};

}  // namespace

Result<FileList> decodeFileList(std::string_view body) {
  FileListReader reader;
  const bool strict = false;  // read the first value only
  if (!Json::sax_parse(body.begin(), body.end(), &reader, nlohmann::detail::input_format_t::json, strict)) {
    return fail("filelist JSON hatası: " + reader.error);
  }
  return std::move(reader.list);
}

}  // namespace zentaria
