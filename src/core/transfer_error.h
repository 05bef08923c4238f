#pragma once

#include <expected>

#include "core/error.h"

namespace zentaria {

// Where a transfer that failed ended, which is what its caller's wording depends on.
enum class TransferStage {
  BeforeAnswer,  // before the final answer began: no connection, a refused redirect, a cancel...
  InBody,        // after the sink's begin(): the body broke off (the transport's own message)
  InSink,        // the sink's own error, exactly as its begin() or write() returned it
};

// The failure of a transfer: its message and where it happened. It is an Error, so that a caller
// that words every failure alike takes it as one.
struct TransferError : Error {
  TransferStage stage = TransferStage::BeforeAnswer;
};

// The outcome of HttpClient::get: success, or the first failure of the transfer, which ends it.
using Transfer = std::expected<void, TransferError>;

}  // namespace zentaria
