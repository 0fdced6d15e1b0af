// The "ADPs" codec. The reconstructed difference is (2m + 1) * step / 8 for
// a magnitude m, in encoder and decoder alike, so the two always agree on
// the predictor.
#include "adpcm.h"

#include <cstdint>
#include <cstdlib>

// Step indexes run 0 to 88, and every update goes through the limit table, so lookups stay inside
// these 89 entries.
static const int IMA_ADPCMStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Magnitudes 0 to 3 lower the step index by 1; magnitudes 4 to 7 raise it by 2, 4, 6 or 8.
static const int IMA_ADPCMIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Entry k is k - 1 clamped to 0..88: index + adjustment + 1 looks up the
// clamped new index (the adjustment is -1 to 8, the index 0 to 88).
struct IndexLimit {
  int v[101];
  IndexLimit() {
    for (int k = 0; k < 101; k++) v[k] = k - 1 < 0 ? 0 : (k - 1 > 88 ? 88 : k - 1);
  }
};
// Built once at static initialisation. For example, index 0 with adjustment -1 reads v[0] = 0, and
// index 88 with +8 reads v[97] = 88.
static const IndexLimit IMA_ADPCMIndexLimit;

// Indexed by the sign bit: 0 adds the difference, 1 subtracts it.
static const int IMA_ADPCMSign[2] = {1, -1};

static int clampsample(int p) {
  // Keeps the predictor inside 16 bits: 40000 becomes 32767 and -40000 becomes -32768.
  if (p < -32768 || p > 32767) return p > 0 ? 32767 : -32768;
  return p;
}

static int clampindex(int i) { return i < 0 ? 0 : (i > 88 ? 88 : i); }

int apcmencode_once(int* predictor, int* stepindex, int sample) {
  int d = sample - *predictor;
  int sign = d < 0 ? 1 : 0;
  int a = d < 0 ? -d : d;
  int step = IMA_ADPCMStepTable[*stepindex];
  // The magnitude is floor(4a / step), capped at 7. With step 7 and a = 20, 80 / 7 = 11 gives m =
  // 7, and diff = (7 * 15) >> 3 = 13.
  int m = (a * 4) / step;
  if (m > 7) m = 7;
  int diff = (step * (2 * m + 1)) >> 3;
  *predictor = clampsample(*predictor + IMA_ADPCMSign[sign] * diff);
  *stepindex = IMA_ADPCMIndexLimit.v[*stepindex + 1 + IMA_ADPCMIndexTable[m]];
  // The sign goes in bit 3 and the magnitude in bits 0 to 2, giving a code from 0 to 15.
  return sign * 8 + m;
}

int apcmdecode_once(int* predictor, int* stepindex, int code) {
  int m = code & 7;
  int step = IMA_ADPCMStepTable[*stepindex];
  *stepindex = IMA_ADPCMIndexLimit.v[*stepindex + 1 + IMA_ADPCMIndexTable[m]];
  int diff = (step * (2 * m + 1)) >> 3;
  *predictor = clampsample(*predictor + IMA_ADPCMSign[(code >> 3) & 1] * diff);
  return *predictor;
}

int apcmencode_stepindex(int s0, int s1) {
  int e = abs(s1 - s0);
  if (e > 32767) e = 32767;
  int k = 0;
  while (IMA_ADPCMStepTable[k] < e) k++;  // the last step is 32767, so k stays below 89
  return k;
}

// The int16_t cast sign-extends, so the bytes 255, 255 read as -1.
static int le16(const unsigned char* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

static void add16(Streamout* b, int v) {
  b->addchar(static_cast<char>(v & 255));
  b->addchar(static_cast<char>((v >> 8) & 255));
}

// ---- encoder ----

ADPencode::ADPencode(int ch) : out(ch == 2 ? 0.25 : 0.5, 16), channels(ch) { out.addstr("ADPs", 4); }

void ADPencode::boot(int s0, int s1, int* pred, int* index) {
  *pred = s0;
  *index = apcmencode_stepindex(s0, s1);
  // Each record is written right after the magic: the predictor, then the step index, low byte
  // first.
  add16(&out, *pred);
  add16(&out, *index);
}

void ADPencode::encode(const unsigned char* frame) {
  if (channels == 2) {
    int c1 = apcmencode_once(&pred1, &index1, le16(frame));
    int c2 = apcmencode_once(&pred2, &index2, le16(frame + 2));
    // The first channel goes in the high nibble, because the decoder feeds b >> 4 to channel 1.
    out.addchar(static_cast<char>(c1 * 16 + c2));
  } else {
    int c = apcmencode_once(&pred1, &index1, le16(frame));
    // Multiplying by 17 copies the code into both nibbles, so the decoder's two predictors, booted
    // alike, give identical channels.
    out.addchar(static_cast<char>(c * 17));
  }
}

int ADPencode::process(const char* data, int n) {
  int framebytes = 2 * channels;
  if (!data) {
    if (state == 2 && nstaged > 0) {
      while (nstaged < framebytes) staged[nstaged++] = 0;
      encode(staged);
      nstaged = 0;
    }
    return 0;
  }
  for (int k = 0; k < n; k++) {
    staged[nstaged++] = static_cast<unsigned char>(data[k]);
    // Two stereo frames fill all 8 staged bytes; two mono frames use 4 of them.
    if (state == 1 && nstaged == 2 * framebytes) {
      // The second frame only sets the step indexes; it is never encoded.
      if (channels == 2) {
        boot(le16(staged), le16(staged + 4), &pred1, &index1);
        boot(le16(staged + 2), le16(staged + 6), &pred2, &index2);
      } else {
        boot(le16(staged), le16(staged + 2), &pred1, &index1);
        // Mono boots the second channel from the same samples, so both records are equal.
        boot(le16(staged), le16(staged + 2), &pred2, &index2);
      }
      nstaged = 0;
      state = 2;
    } else if (state == 2 && nstaged == framebytes) {
      encode(staged);
      nstaged = 0;
    }
  }
  return n;
}

// ---- decoder ----

void ADPdecode::sample(int s) { add16(&out, s); }

void ADPdecode::boot(const unsigned char* record, int* pred, int* index) {
  *pred = le16(record);
  // A damaged record must not index outside the step table.
  *index = clampindex(le16(record + 2));
  // The first output sample is the record's predictor itself.
  sample(*pred);
}

void ADPdecode::decode(int code, int* pred, int* index) { sample(apcmdecode_once(pred, index, code)); }

int ADPdecode::process(const char* data, int n) {
  for (int k = 0; k < n; k++) {
    unsigned char b = static_cast<unsigned char>(data[k]);
    if (state == 0) {
      // The magic is looked for in consecutive groups of four bytes only.
      staged[nstaged++] = b;
      if (nstaged == 4) {
        // A group of four that does not match is dropped, so a magic that straddles two groups is
        // missed.
        if (staged[0] == 'A' && staged[1] == 'D' && staged[2] == 'P' && staged[3] == 's') state = 1;
        nstaged = 0;
      }
    } else if (state == 1) {
      staged[nstaged++] = b;
      // Eight bytes are two records, read for both channels even when the stream is mono.
      if (nstaged == 8) {
        boot(staged, &pred1, &index1);
        boot(staged + 4, &pred2, &index2);
        nstaged = 0;
        state = 2;
      }
    } else {
      // Each byte gives two samples, one per channel: four output bytes.
      decode(b >> 4, &pred1, &index1);
      decode(b & 15, &pred2, &index2);
    }
  }
  return n;
}
