// Counting the frames that vorbisfile's ov_read gives of one link, without
// decoding them: the packets take the same road as in ov_read (libogg's
// page and packet readers, pages of the link's Vorbis stream alone), and
// each one that libvorbis accepts goes through libvorbis's own block
// bookkeeping (vorbis_synthesis_blockin) as a block of silence, so that
// granule positions trim the count as they trim the decoded frames. Floor,
// residue and the inverse transform, the cost of decoding, are skipped.
#ifndef NYD_OGGCOUNT_H
#define NYD_OGGCOUNT_H

#include <cstdint>
#include <vorbis/vorbisfile.h>

// The frames that ov_read would give from here to the end of the link
// open on vf (opened by ov_open_callbacks with no seek function, read by
// ov_read alone, if at all, since), at most limit. *broken: the decoder
// could not be set up, or the count reached the limit. vf's page reader,
// stream and decoder states are used up: the caller clears vf.
int64_t oggcount(OggVorbis_File* vf, int64_t limit, bool* broken);

#endif
