// The "ADPs" stream: a 4-bit ADPCM of 16-bit PCM, one byte per frame of one
// or two channels. The stream starts with the magic and two channel records
// (predictor, step index: signed 16-bit little-endian each); a mono byte
// carries its code in both nibbles. Encoder and decoder take their input in
// pieces of any size.
#ifndef NYD_ADPCM_H
#define NYD_ADPCM_H

#include "streamout.h"

// One code against a channel's predictor and step index, both updated.
int apcmencode_once(int* predictor, int* stepindex, int sample);
int apcmdecode_once(int* predictor, int* stepindex, int code);
// The step index that starts a channel whose first samples are s0 and s1.
int apcmencode_stepindex(int s0, int s1);

class ADPencode {
 public:
  explicit ADPencode(int channels);
  // Encodes n bytes of 16-bit little-endian PCM (interleaved when stereo);
  // null data flushes a partial frame. Answers the bytes consumed.
  int process(const char* data, int n);
  // A byte per frame, the two channel records first: at most a byte per
  // two bytes of input (mono), with the records and a flushed frame.
  Streamout out;

 private:
  int state = 1;  // 1 collecting the first two frames, 2 encoding
  int pred1 = 0, index1 = 0, pred2 = 0, index2 = 0;
  unsigned char staged[8] = {};
  int nstaged = 0;
  int channels;
  void encode(const unsigned char* frame);
  void boot(int s0, int s1, int* pred, int* index);
};

class ADPdecode {
 public:
  ADPdecode() = default;
  // Decodes n stream bytes into 16-bit little-endian stereo.
  int process(const char* data, int n);
  // Four bytes (a stereo frame) per byte of input at most.
  Streamout out{4, 4};

 private:
  int state = 0;  // 0 waiting for the magic, 1 reading the records, 2 decoding
  int pred1 = 0, index1 = 0, pred2 = 0, index2 = 0;
  unsigned char staged[8] = {};
  int nstaged = 0;
  void decode(int code, int* pred, int* index);
  void boot(const unsigned char* record, int* pred, int* index);
  void sample(int s);
};

#endif
