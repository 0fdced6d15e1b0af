// Memory source, callback destination and error exit of the JPEG codec.
#include "img_jpegio.h"

#include <jerror.h>

#include <cstring>

#include "imgcodecs.h"

namespace {

// pub comes first, so libjpeg's cinfo->src can be cast back to the whole struct. position counts
// the caller's bytes already copied into buffer, which holds JPGCHUNK bytes.
struct MemSource {
  jpeg_source_mgr pub;
  const unsigned char* data;
  size_t length;
  size_t position;
  JOCTET* buffer;
  boolean start;  // nothing read yet
};

struct CallbackDest {
  jpeg_destination_mgr pub;
  NydJpgCallback callback;
  void* user;
  JOCTET* buffer;
};

void init_source(j_decompress_ptr cinfo) { reinterpret_cast<MemSource*>(cinfo->src)->start = TRUE; }

// Copies the next chunk into the buffer. A 10000-byte input gives chunks of 4096, 4096 and 1808
// bytes, then the made-up end marker.
boolean fill_input_buffer(j_decompress_ptr cinfo) {
  MemSource* src = reinterpret_cast<MemSource*>(cinfo->src);
  size_t left = src->length - src->position;
  size_t n = left < static_cast<size_t>(JPGCHUNK) ? left : JPGCHUNK;
  if (n) {
    memcpy(src->buffer, src->data + src->position, n);
    src->position += n;
  } else {
    // Running out of data is an error only when nothing has been delivered since init_source;
    // after that it is a warning.
    if (src->start) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // A truncated file still ends: the decoder sees an end-of-image code.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // Every later call gives the same two-byte end marker again, so the decoder can go on asking.
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  src->start = FALSE;
  return TRUE;
}

// Drops whole buffers and refills until the skip fits. Past the end, each refill holds just the
// two-byte marker, so a long skip eats those.
void skip_input_data(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (n > static_cast<long>(src->bytes_in_buffer)) {
    n -= static_cast<long>(src->bytes_in_buffer);
    fill_input_buffer(cinfo);
  }
  src->next_input_byte += n;
  src->bytes_in_buffer -= n;
}

void term_source(j_decompress_ptr) {}

// The buffer comes from the image pool, so libjpeg frees it with the image.
void init_destination(j_compress_ptr cinfo) {
  CallbackDest* dest = reinterpret_cast<CallbackDest*>(cinfo->dest);
  dest->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, JPGCHUNK * sizeof(JOCTET)));
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = JPGCHUNK;
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
  CallbackDest* dest = reinterpret_cast<CallbackDest*>(cinfo->dest);
  dest->callback(dest->user, reinterpret_cast<const char*>(dest->buffer), JPGCHUNK);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = JPGCHUNK;
  return TRUE;
}

// jpeg_finish_compress calls this to hand over the last partial chunk; an empty tail is not sent.
void term_destination(j_compress_ptr cinfo) {
  CallbackDest* dest = reinterpret_cast<CallbackDest*>(cinfo->dest);
  size_t used = JPGCHUNK - dest->pub.free_in_buffer;
  if (used) dest->callback(dest->user, reinterpret_cast<const char*>(dest->buffer), static_cast<int>(used));
}

}  // namespace

// The cast holds because pub is the first member of NydJpgError. longjmp returns to the caller's
// setjmp, so this function never returns.
void jpg_error_exit(j_common_ptr cinfo) {
  NydJpgError* err = reinterpret_cast<NydJpgError*>(cinfo->err);
  imgwarning(err->m, "jpg_error_exit\n");
  longjmp(err->back, 1);
}

// The manager is allocated only once for each cinfo, in the permanent pool, so a later call reuses
// it. Zero bytes in the buffer makes the first read call fill_input_buffer.
void nydjpeg_mem_src(j_decompress_ptr cinfo, const unsigned char* data, size_t length) {
  MemSource* src = reinterpret_cast<MemSource*>(cinfo->src);
  if (!src) {
    j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
    src = static_cast<MemSource*>((*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(MemSource)));
    src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, JPGCHUNK * sizeof(JOCTET)));
    cinfo->src = &src->pub;
  }
  src->pub.init_source = init_source;
  src->pub.fill_input_buffer = fill_input_buffer;
  src->pub.skip_input_data = skip_input_data;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = term_source;
  src->data = data;
  src->length = length;
  src->position = 0;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
}

// The buffer stays null until init_destination allocates it when compression starts.
void nydjpeg_callback_dest(j_compress_ptr cinfo, NydJpgCallback callback, void* user) {
  CallbackDest* dest = reinterpret_cast<CallbackDest*>(cinfo->dest);
  if (!dest) {
    dest = static_cast<CallbackDest*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                   JPOOL_PERMANENT, sizeof(CallbackDest)));
    cinfo->dest = &dest->pub;
  }
  dest->pub.init_destination = init_destination;
  dest->pub.empty_output_buffer = empty_output_buffer;
  dest->pub.term_destination = term_destination;
  dest->callback = callback;
  dest->user = user;
  dest->buffer = nullptr;
}
