#pragma once
// The streams of the two variants of each procedure, made into the working
// state in the one order the procedures keep: source first, then destination.
// An open or create that raises leaves the procedure with what exists held
// by the state, which releases it.

#include <memory>

#include "crypto/procedure_state.h"
#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/file_stream.h"
#include "platform/toolkit/string_stream.h"

namespace cipherdesk {

// The source file opened for reading and the destination's replacement
// made (committed by the procedure only on success); returns the
// destination.
TFileStream& MakeFileStreams(ProcedureState& state, const char* sourcePath, const char* destinationPath);

// A string stream over `source` and an empty one; returns the destination.
TStringStream& MakeStringStreams(ProcedureState& state, ByteString source);

// Streams the caller made, held by the state from now on.
void TakeStreams(ProcedureState& state, std::unique_ptr<TStream> source, std::unique_ptr<TStream> destination);

}  // namespace cipherdesk
