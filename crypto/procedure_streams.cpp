/*
 * Puts the source and destination streams into a ProcedureState, made from paths or a byte string,
 * or taken over from the caller.
 */
#include "crypto/procedure_streams.h"

#include <memory>
#include <utility>

namespace cipherdesk {

TFileStream& MakeFileStreams(ProcedureState& state, const char* sourcePath, const char* destinationPath) {
  state.source = std::make_unique<TFileStream>(TextOf(sourcePath), fmOpenRead);
  auto destination = std::make_unique<TFileStream>(TextOf(destinationPath), fmCreate);
  // Taken before the move, since state.destination keeps a plain TStream pointer and the caller
  // gets the concrete type. The reference is good only while the state holds the stream.
  TFileStream& file = *destination;
  state.destination = std::move(destination);
  return file;
}

TStringStream& MakeStringStreams(ProcedureState& state, ByteString source) {
  state.source = std::make_unique<TStringStream>(std::move(source));
  auto destination = std::make_unique<TStringStream>();
  TStringStream& text = *destination;
  state.destination = std::move(destination);
  return text;
}

void TakeStreams(ProcedureState& state, std::unique_ptr<TStream> source, std::unique_ptr<TStream> destination) {
  state.source = std::move(source);
  state.destination = std::move(destination);
}

}  // namespace cipherdesk
