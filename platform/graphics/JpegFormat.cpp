#include "platform/graphics/JpegFormat.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace tervane {

namespace {

// libjpeg's own allocations for one picture (progressive pictures keep every coefficient).
constexpr long kMaxJpegMemory = 512L * 1024 * 1024;

// libjpeg reports errors through a callback that must not return. It jumps back to the decode
// call that set the jump buffer: only libjpeg's C frames and the trivial callbacks below lie in
// between, and the caller keeps no object with a destructor alive across the jump.
struct TJpegErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void TrapJpegError(j_common_ptr info) {
  auto* trap = reinterpret_cast<TJpegErrorTrap*>(info->err);
  (*info->err->format_message)(info, trap->message);
  std::longjmp(trap->jump, 1);
}

// Warnings (damaged data that libjpeg works round, a file that ends early) are not errors.
void IgnoreJpegMessage(j_common_ptr, int) {}

// Stops a picture of too many scans.
void CheckJpegScans(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxJpegScans) {
    auto* trap = reinterpret_cast<TJpegErrorTrap*>(info->err);
    std::snprintf(trap->message, sizeof trap->message, "the image has more than %d scans",
                  static_cast<int>(kMaxJpegScans));
    std::longjmp(trap->jump, 1);
  }
}

// The whole file in memory; past its end the source delivers an end-of-image marker, as libjpeg's
// own memory source does.
const JOCTET kJpegEndOfImage[2] = {0xFF, JPEG_EOI};

void InitJpegSource(j_decompress_ptr) {}

boolean FillJpegSource(j_decompress_ptr info) {
  WARNMS(info, JWRN_JPEG_EOF);
  info->src->next_input_byte = kJpegEndOfImage;
  info->src->bytes_in_buffer = sizeof kJpegEndOfImage;
  return TRUE;
}

void SkipJpegSource(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = info->src;
  while (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
    count -= static_cast<long>(source->bytes_in_buffer);
    FillJpegSource(info);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermJpegSource(j_decompress_ptr) {}

// One decompression, from the header on. `read` runs with the header read and checked; it may
// decode (it must not keep objects with destructors across libjpeg calls).
class TJpegReader {
 public:
  TJpegReader(const Byte* data, std::size_t size) : data_(data), size_(size) {}

  template <class Read>
  void Run(Read&& read) {
    jpeg_decompress_struct info;
    TJpegErrorTrap trap;
    jpeg_progress_mgr progress;
    jpeg_source_mgr source;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = TrapJpegError;
    trap.manager.emit_message = IgnoreJpegMessage;
    trap.message[0] = '\0';
    if (setjmp(trap.jump)) {
      jpeg_destroy_decompress(&info);
      Raise(trap.message);
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxJpegMemory;
    source.next_input_byte = data_;
    source.bytes_in_buffer = size_;
    source.init_source = InitJpegSource;
    source.fill_input_buffer = FillJpegSource;
    source.skip_input_data = SkipJpegSource;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = TermJpegSource;
    info.src = &source;
    progress.progress_monitor = CheckJpegScans;
    info.progress = &progress;
    jpeg_read_header(&info, TRUE);
    header_.Width = static_cast<Integer>(info.image_width);
    header_.Height = static_cast<Integer>(info.image_height);
    header_.Grayscale = info.jpeg_color_space == JCS_GRAYSCALE;
    if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
        info.jpeg_color_space != JCS_RGB) {
      jpeg_destroy_decompress(&info);
      Raise("only grey and colour (YCbCr or RGB) images are supported");
    }
    if (header_.Width <= 0 || header_.Height <= 0 || header_.Width > kMaxJpegSide || header_.Height > kMaxJpegSide ||
        UInt64(header_.Width) * UInt64(header_.Height) > kMaxJpegPixels) {
      jpeg_destroy_decompress(&info);
      Raise("the image is too large");
    }
    try {
      read(info);
    } catch (...) {
      jpeg_destroy_decompress(&info);
      throw;
    }
    jpeg_destroy_decompress(&info);
  }

  const TJpegHeader& Header() const { return header_; }

 private:
  [[noreturn]] static void Raise(const char* message) {
    throw EInvalidGraphic(std::string("JPEG image is not valid: ") + message);
  }

  const Byte* data_;
  std::size_t size_;
  TJpegHeader header_;
};

}  // namespace

TJpegHeader ReadJpegHeader(const Byte* data, std::size_t size) {
  TJpegReader reader(data, size);
  reader.Run([](jpeg_decompress_struct&) {});
  return reader.Header();
}

TDib DecodeJpeg(const Byte* data, std::size_t size) {
  TJpegReader reader(data, size);
  TDib dib;
  reader.Run([&](jpeg_decompress_struct& info) {
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Assigning over the caller's bitmap keeps no new object alive across the libjpeg calls.
    dib = TDib(static_cast<Integer>(info.image_width), static_cast<Integer>(info.image_height),
               grey ? pf8bit : pf24bit);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = dib.ScanLine(static_cast<Integer>(info.output_scanline));
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  });
  return dib;
}

}  // namespace tervane
