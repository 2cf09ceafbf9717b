#pragma once
// Byte streams: the abstract TStream, memory streams, and streams over OS file handles.
// Positions and sizes are 64-bit on every build; a single Read or Write moves at most 2 GiB.

#include <vector>

#include "platform/classes/Files.h"
#include "platform/core/Bytes.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

class EStreamError : public Exception {
  TERVANE_EXCEPTION(EStreamError, Exception)
 public:
  using Exception::Exception;
};

// A short ReadBuffer: "Stream read error".
class EReadError : public EStreamError {
  TERVANE_EXCEPTION(EReadError, EStreamError)
 public:
  using EStreamError::EStreamError;
};

// A short WriteBuffer: "Stream write error".
class EWriteError : public EStreamError {
  TERVANE_EXCEPTION(EWriteError, EStreamError)
 public:
  using EStreamError::EStreamError;
};

// TFileStream could not create its file: "Cannot create file "<name>". <system message>".
class EFCreateError : public EStreamError {
  TERVANE_EXCEPTION(EFCreateError, EStreamError)
 public:
  using EStreamError::EStreamError;
};

// TFileStream could not open its file: "Cannot open file "<name>". <system message>".
class EFOpenError : public EStreamError {
  TERVANE_EXCEPTION(EFOpenError, EStreamError)
 public:
  using EStreamError::EStreamError;
};

class TStream : public TObject {
  TERVANE_CLASS(TStream, TObject)

 public:
  // The block size of CopyFrom.
  static constexpr Integer kCopyBlockSize = 61440;

  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Bytes moved, fewer at the end of the stream; a stream over a system handle answers -1 when
  // the system refuses.
  virtual Integer Read(void* buffer, Integer count) = 0;
  virtual Integer Write(const void* buffer, Integer count) = 0;
  // Moves the position and answers it. A position before the start raises EStreamError; one past
  // the end is allowed (reads there answer 0, writes extend the stream).
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 position) { Seek(position, soBeginning); }
  virtual Int64 Size();
  // Streams that can change their size do so; the position stays, or moves to the new end when it
  // was beyond it. The base does nothing.
  virtual void SetSize(Int64 size);

  // Exactly `count` bytes, or EReadError / EWriteError. Short transfers are continued, so a stream
  // that delivers in pieces works.
  void ReadBuffer(void* buffer, Int64 count);
  void WriteBuffer(const void* buffer, Int64 count);

  // Copies `count` bytes from the source's position; 0 copies the whole source from its start.
  // Answers the bytes copied.
  Int64 CopyFrom(TStream& source, Int64 count);
};

// An object that saves itself to a stream and loads itself back from one (a picture, a blob
// value); receivers such as a parameter's Assign take any such source through this interface.
class IStreamPersist {
 public:
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;

 protected:
  ~IStreamPersist() = default;
};

// A stream over a block of memory it does not manage; descendants supply the memory.
class TCustomMemoryStream : public TStream {
  TERVANE_CLASS(TCustomMemoryStream, TStream)

 public:
  Integer Read(void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override { return size_; }
  Int64 Size() const { return size_; }

  // The whole content, whatever the position.
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const AnsiString& fileName) const;

  void* Memory() const { return memory_; }

 protected:
  void SetPointer(void* memory, Int64 size);
  Int64 CurrentPosition() const { return position_; }
  void SetCurrentPosition(Int64 position) { position_ = position; }

 private:
  Byte* memory_ = nullptr;
  Int64 size_ = 0;
  Int64 position_ = 0;
};

// A growable stream in memory. Bytes between the old end and a new one are zero.
class TMemoryStream : public TCustomMemoryStream {
  TERVANE_CLASS(TMemoryStream, TCustomMemoryStream)

 public:
  TMemoryStream() = default;

  Integer Write(const void* buffer, Integer count) override;
  void SetSize(Int64 size) override;
  void Clear();

  // Replaces the content with the whole of `stream` (read from its start); the position is 0.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const AnsiString& fileName);

  Int64 Capacity() const { return capacity_; }

 protected:
  // Storage of exactly `capacity` bytes keeping the leading ones; raises when none can be had.
  virtual Byte* Realloc(Int64 capacity);

 private:
  void SetCapacity(Int64 capacity);
  void Grow(Int64 size);

  std::vector<Byte> storage_;
  Int64 capacity_ = 0;
};

// A memory stream whose storage is a TBytes. Bytes() is that array: it shares the stream's
// memory, and its length is the capacity, which may exceed Size().
class TBytesStream : public TMemoryStream {
  TERVANE_CLASS(TBytesStream, TMemoryStream)

 public:
  // A stream holding a copy of `bytes`, positioned at its start.
  explicit TBytesStream(const TBytes& bytes = {});
  const TBytes& Bytes() const { return bytes_; }

 protected:
  Byte* Realloc(Int64 capacity) override;

 private:
  TBytes bytes_;
};

// A memory stream of 8-bit text.
class TStringStream : public TMemoryStream {
  TERVANE_CLASS(TStringStream, TMemoryStream)

 public:
  // Holds `data`, positioned at its start.
  explicit TStringStream(const AnsiString& data = {});
  AnsiString DataString() const;
  // Up to `count` bytes from the position.
  AnsiString ReadString(Integer count);
  void WriteString(const AnsiString& text);
};

// A stream over an open system file handle, which it does not close.
class THandleStream : public TStream {
  TERVANE_CLASS(THandleStream, TStream)

 public:
  explicit THandleStream(THandle handle) : handle_(handle) {}

  THandle Handle() const { return handle_; }
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  // A position the system refuses raises EStreamError with the system's message.
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  // A refused size raises EOSError.
  void SetSize(Int64 size) override;

 private:
  THandle handle_;
};

// A stream over a file it opens and closes. `mode` is fmCreate or an open mode, with a share mode.
class TFileStream : public THandleStream {
  TERVANE_CLASS(TFileStream, THandleStream)

 public:
  TFileStream(const AnsiString& fileName, Word mode);
  const AnsiString& FileName() const { return fileName_; }

 private:
  TFileHandle owner_;  // first, so the handle is closed if anything after the open throws
  AnsiString fileName_;
};

}  // namespace tervane
