#include "updater/manifest.h"

#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "core/ascii.h"
#include "core/hand_over.h"
#include "core/hex.h"
#include "updater/sync_messages.h"

namespace zentaria {
namespace {

using Json = nlohmann::json;

// Whether `key` is `name` (in lower case) without regard to letter case: ASCII letters compared
// in lower case, and the two non-ASCII letters whose simple case folding is an ASCII letter
// (U+017F long s, U+212A Kelvin sign) as that letter. Every key of a manifest is compared, so
// nothing is allocated.
bool keyIs(std::string_view key, std::string_view name) {
  std::size_t at = 0;
  for (const char wanted : name) {
    if (at == key.size()) return false;
    char folded = lowerAscii(key[at]);
    std::size_t length = 1;
    if (key.substr(at).starts_with("\xC5\xBF")) {
      folded = 's';
      length = 2;
    } else if (key.substr(at).starts_with("\xE2\x84\xAA")) {
      folded = 'k';
      length = 3;
    }
    if (folded != wanted) return false;
    at += length;
  }
  return at == key.size();
}

// Receives the parser's events and fills the FileList, failing on the first value of a wrong type.
class FileListReader final : public nlohmann::json_sax<Json> {
 public:
  FileListReader(std::size_t maxEntries, DecodedEntries* told) : maxEntries_(maxEntries), told_(told) {}

  PackedFileList list;
  std::string error;  // why decoding stopped, when it did

  bool null() override { return scalar("null", nullptr, true); }
  bool boolean(bool) override { return scalar("boolean", nullptr, false); }
  bool number_integer(number_integer_t value) override {
    if (value >= 0) pendingNumber_ = static_cast<std::uint64_t>(value);
    return scalar("number", nullptr, false);
  }
  bool number_unsigned(number_unsigned_t value) override {
    pendingNumber_ = value;
    return scalar("number", nullptr, false);
  }
  bool number_float(number_float_t, const string_t&) override { return scalar("number", nullptr, false); }
  bool binary(binary_t&) override { return scalar("binary", nullptr, false); }
  bool string(string_t& value) override { return scalar("string", &value, false); }

  bool start_object(std::size_t) override {
    if (skipDepth_ > 0 || expect_ == Expect::Ignored) return startSkipping();
    switch (expect_) {
      case Expect::Manifest: expect_ = Expect::ManifestKey; return true;
      case Expect::Entry:
        if (!addEntry()) return false;
        expect_ = Expect::EntryKey;
        return true;
      case Expect::Files: return wrongType("object", "\"files\"", "an array");
      case Expect::Field: return wrongType("object", fieldName(), "a string");
      case Expect::Chunks:
        chunks_ = PendingChunks{};
        expect_ = Expect::ChunkKey;
        return true;
      case Expect::ChunkField: chunks_.wrong = true; return startSkipping();
      default: return true;
    }
  }

  bool end_object() override {
    if (skipDepth_ > 0) return endSkipping();
    if (expect_ == Expect::ChunkKey) {
      expect_ = Expect::EntryKey;
      return setChunks();
    }
    if (expect_ == Expect::EntryKey) {
      tell();
      expect_ = Expect::Entry;
    } else {
      expect_ = Expect::Done;
    }
    return true;
  }

  bool start_array(std::size_t) override {
    if (skipDepth_ > 0 || expect_ == Expect::Ignored) return startSkipping();
    switch (expect_) {
      case Expect::Manifest: return wrongType("array", "the manifest", "an object");
      case Expect::Files:
        clear();
        expect_ = Expect::Entry;
        return true;
      case Expect::Entry: return wrongType("array", entryName(), "an object");
      case Expect::Field: return wrongType("array", fieldName(), "a string");
      case Expect::ChunkField: chunks_.wrong = true; return startSkipping();
      case Expect::Chunks: return startSkipping();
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
    if (expect_ == Expect::ManifestKey) {
      expect_ = keyIs(name, "files") ? Expect::Files : Expect::Ignored;
      afterValue_ = Expect::ManifestKey;
    } else if (expect_ == Expect::ChunkKey) {
      chunkField_ = keyIs(name, "url")      ? ChunkField::URL
                    : keyIs(name, "sha256") ? ChunkField::SHA256
                    : keyIs(name, "size")   ? ChunkField::Size
                                            : ChunkField::None;
      expect_ = chunkField_ != ChunkField::None ? Expect::ChunkField : Expect::Ignored;
      afterValue_ = Expect::ChunkKey;
    } else if (keyIs(name, "chunks")) {
      expect_ = Expect::Chunks;
      afterValue_ = Expect::EntryKey;
    } else {
      static constexpr struct {
        std::string_view key;
        std::string_view FileEntryView::* field;
      } fields[] = {{"name", &FileEntryView::Name},
                    {"path", &FileEntryView::Path},
                    {"url", &FileEntryView::URL},
                    {"sha256", &FileEntryView::SHA256}};
      field_ = nullptr;
      for (const auto& known : fields) {
        if (keyIs(name, known.key)) {
          field_ = known.field;
          fieldKey_ = known.key;
          break;
        }
      }
      expect_ = field_ != nullptr ? Expect::Field : Expect::Ignored;
      afterValue_ = Expect::EntryKey;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string& lastToken, const nlohmann::detail::exception& e) override {
    error = e.what();
    // The message quotes the last token read, which a server can make as long as the body.
    constexpr std::size_t quoted = 32;
    if (const std::size_t at = error.find(lastToken); lastToken.size() > quoted && at != std::string::npos) {
      std::size_t keep = quoted;
      while (keep > 0 && (static_cast<unsigned char>(lastToken[keep]) & 0xC0) == 0x80) --keep;  // whole letters
      error.replace(at, lastToken.size(), lastToken.substr(0, keep) + "...");
    }
    return false;
  }

 private:
  enum class Expect {
    Manifest,
    ManifestKey,
    Files,
    Entry,
    EntryKey,
    Field,
    Chunks,
    ChunkKey,
    ChunkField,
    Ignored,
    Done
  };
  enum class ChunkField { None, URL, SHA256, Size };

  // An entry's "chunks" while it is read: an object of a string "url", a string "sha256" and a
  // whole "size". Anything else there (another type, a value missing) leaves the entry without a
  // chunk index, never fails the manifest: launchers that know nothing of chunks sync the same
  // manifest, by the entry's "url".
  struct PendingChunks {
    std::string url;
    std::string sha256;
    std::optional<std::uint64_t> size;
    bool wrong = false;
  };

  bool setChunks() {
    const bool usable =
        !chunks_.wrong && !chunks_.url.empty() && isLowerHex(chunks_.sha256, 32) && chunks_.size && *chunks_.size > 0;
    const Status set = list.setChunks(usable ? std::optional(ChunkIndexRef{chunks_.url, chunks_.sha256, *chunks_.size})
                                             : std::nullopt);
    if (!set) error = set.error().message;
    return static_cast<bool>(set);
  }

  // A value of the chunk index's field: `text` for a string, `number` for a whole number.
  void chunkValue(string_t* text, bool isNull, std::optional<std::uint64_t> number) {
    if (isNull) return;
    switch (chunkField_) {
      case ChunkField::URL:
      case ChunkField::SHA256:
        if (text == nullptr)
          chunks_.wrong = true;
        else
          (chunkField_ == ChunkField::URL ? chunks_.url : chunks_.sha256) = *text;
        break;
      case ChunkField::Size:
        if (number)
          chunks_.size = number;
        else
          chunks_.wrong = true;
        break;
      case ChunkField::None: break;
    }
  }

  // A scalar value of `type` (`text` for a string) where the state says what is expected.
  bool scalar(const char* type, string_t* text, bool isNull) {
    const std::optional<std::uint64_t> number = std::exchange(pendingNumber_, std::nullopt);
    if (skipDepth_ > 0) return true;
    switch (expect_) {
      case Expect::ChunkField: chunkValue(text, isNull, number); break;
      case Expect::Chunks:
        if (Status set = list.setChunks(std::nullopt); !set) return false;
        break;
      case Expect::Manifest:
        if (!isNull) return wrongType(type, "the manifest", "an object");
        expect_ = Expect::Done;
        return true;
      case Expect::Files:
        if (!isNull) return wrongType(type, "\"files\"", "an array");
        clear();
        break;
      case Expect::Entry:
        if (!isNull) return wrongType(type, entryName(), "an object");
        if (!addEntry()) return false;
        tell();
        return true;
      case Expect::Field:
        if (!isNull && text == nullptr) return wrongType(type, fieldName(), "a string");
        if (Status set = list.setField(field_, text != nullptr ? std::string_view(*text) : std::string_view()); !set) {
          error = set.error().message;
          return false;
        }
        break;
      default: break;
    }
    expect_ = afterValue_;
    return true;
  }

  bool addEntry() {
    if (list.size() == maxEntries_) {
      error = sync_messages::tooLarge(maxEntries_, "entries");
      return false;
    }
    list.addEntry();
    return true;
  }

  // The last entry is read whole.
  void tell() {
    if (told_ != nullptr) told_->add(list[list.size() - 1]);
  }

  void clear() {
    if (told_ != nullptr && !list.empty()) told_->restart();
    list.clear();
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

  std::string entryName() const { return "files[" + std::to_string(list.size()) + "]"; }
  std::string fieldName() const { return "files[" + std::to_string(list.size() - 1) + "]." + std::string(fieldKey_); }

  std::size_t maxEntries_;
  DecodedEntries* told_;
  Expect expect_ = Expect::Manifest;
  Expect afterValue_ = Expect::Done;
  std::string_view FileEntryView::* field_ = nullptr;
  std::string_view fieldKey_;  // the field's name, while `field_` is set
  PendingChunks chunks_;
  ChunkField chunkField_ = ChunkField::None;
  std::optional<std::uint64_t> pendingNumber_;  // the whole number being told, when it is one
  int skipDepth_ = 0;
};

std::unexpected<Error> tooLarge(std::size_t maxBytes) {
  return fail(sync_messages::manifestTooLarge(maxBytes, "bytes"));
}

}  // namespace

// The bytes handed from write() to the decoding thread, one piece at a time: write() offers a
// piece and waits until the decoder has used it up or has ended.
struct FileListDecoder::Channel {
  Channel(std::size_t entryLimit, DecodedEntries* told) : maxEntries(entryLimit), entries(told) {}

  // What the two threads share; stopped once no piece will follow (the body's end, or the
  // decoder's owner gone).
  struct Shared {
    std::string_view offered;  // the piece on offer, while `pending`
    bool pending = false;
    bool decoded = false;  // the decoder has ended; `result` holds its outcome
    Result<PackedFileList> result;
  };
  HandOver<Shared> shared;
  std::size_t maxEntries;
  DecodedEntries* entries;  // told of the entries, while the list they are in is not handed over
  std::thread thread;

  // The decoder's side, used only by the thread that decodes.
  const char* next = nullptr;
  const char* last = nullptr;
  bool holding = false;  // `next`..`last` is the piece on offer
  bool starved = false;  // the decoder wanted more than the body gave

  // Called when [next, last) is used up: gives that piece back and waits for the next one;
  // false at the end of the body.
  bool refill() {
    auto piece = shared.lock();
    if (holding) {
      holding = false;
      piece->pending = false;
      piece.wake();
    }
    if (!piece.wait([](const Shared& s) { return s.pending; })) {
      starved = true;
      return false;
    }
    next = piece->offered.data();
    last = next + piece->offered.size();
    holding = true;
    return true;
  }

  // Decodes everything offered until the end of the body or of the first value.
  void decode();
};

namespace {

// The decoder's input: the bytes of a Channel as an input iterator; the default one is the end.
// Reaching the end of a piece asks the channel for the next one.
class ChannelCursor {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  ChannelCursor() = default;
  explicit ChannelCursor(FileListDecoder::Channel* channel) : channel_(channel) {}

  reference operator*() const { return *channel_->next; }
  ChannelCursor& operator++() {
    ++channel_->next;
    return *this;
  }
  ChannelCursor operator++(int) {
    ChannelCursor before = *this;
    ++*this;
    return before;
  }
  // Only ever compared with the end.
  bool operator==(const ChannelCursor&) const { return channel_->next == channel_->last && !channel_->refill(); }

 private:
  FileListDecoder::Channel* channel_ = nullptr;
};

}  // namespace

void FileListDecoder::Channel::decode() {
  Result<PackedFileList> decodedList;
  try {
    FileListReader reader(maxEntries, entries);
    const bool strict = false;  // read the first value only
    if (Json::sax_parse(ChannelCursor(this), ChannelCursor(), &reader, nlohmann::detail::input_format_t::json,
                        strict)) {
      decodedList = std::move(reader.list);
      if (entries != nullptr) entries->end();
    } else {
      decodedList = fail(sync_messages::manifestUndecodable(reader.error));
      if (entries != nullptr) entries->restart();
    }
  } catch (const std::exception& e) {  // memory ran out
    decodedList = fail(sync_messages::manifestUndecodable(e.what()));
    if (entries != nullptr) entries->restart();
  }
  shared.change([&](Shared& s) {
    s.result = std::move(decodedList);
    s.decoded = true;
  });
}

// The one way a manifest is decoded: through a FileListDecoder, whole here.
Result<PackedFileList> decodeManifest(std::string_view body, const ManifestLimits& limits) {
  FileListDecoder decoder(limits);
  if (Status written = decoder.write(body); !written) return std::unexpected(written.error());
  return decoder.finish();
}

Result<FileList> decodeFileList(std::string_view body, const ManifestLimits& limits) {
  auto list = decodeManifest(body, limits);
  if (!list) return std::unexpected(list.error());
  return list->unpacked();
}

FileListDecoder::FileListDecoder(const ManifestLimits& limits, DecodedEntries* entries)
    : channel_(std::make_unique<Channel>(limits.entries, entries)), maxBytes_(limits.bytes) {}

FileListDecoder::~FileListDecoder() {
  if (channel_->thread.joinable()) {
    channel_->shared.stop();
    channel_->thread.join();
  }
  if (channel_->entries != nullptr && channel_->shared.lock()->result)
    channel_->entries->restart();  // a list never taken
}

Status FileListDecoder::start() {
  if (channel_->thread.joinable() || done()) return {};
  try {
    channel_->thread = std::thread([channel = channel_.get()] { channel->decode(); });
  } catch (const std::system_error& e) {
    return channel_->shared.change([&](Channel::Shared& s) -> Status {
      s.result = fail(sync_messages::manifestUndecodable(std::string("cannot start the decoder: ") + e.what()));
      s.decoded = true;
      return std::unexpected(s.result.error());
    });
  }
  return {};
}

Status FileListDecoder::write(std::string_view bytes) {
  const SequenceChecker::OneAtATime call(calls_);
  if (bytes.empty()) return {};
  // A body past the limit fails whatever its start decodes to: none of it is decoded.
  if (cut_ || bytes.size() > maxBytes_ - received_) {
    cut_ = true;
    return tooLarge(maxBytes_);
  }
  if (Status started = start(); !started) return started;
  received_ += bytes.size();
  numbers_.feed(bytes, [this](std::string_view part) { offer(part); });
  return {};
}

void FileListDecoder::offer(std::string_view part) {
  auto piece = channel_->shared.lock();
  if (piece->decoded || part.empty()) return;
  piece->offered = part;
  piece->pending = true;
  piece.wake();
  piece.wait([](const Channel::Shared& s) { return !s.pending || s.decoded; });
  piece->pending = false;  // when the value ended inside the part, its rest is not read
}

bool FileListDecoder::done() const { return channel_->shared.lock()->decoded; }

Result<PackedFileList> FileListDecoder::finish() {
  const SequenceChecker::OneAtATime call(calls_);
  if (Status started = start(); !started) return std::unexpected(started.error());
  numbers_.end([this](std::string_view part) { offer(part); });
  Channel& channel = *channel_;
  channel.shared.stop();
  if (channel.thread.joinable()) channel.thread.join();
  if (cut_) return tooLarge(maxBytes_);
  Result<PackedFileList> list = std::move(channel.shared.lock()->result);
  if (list) channel.entries = nullptr;  // the entries told now live as long as `list`
  return list;
}

}  // namespace zentaria
