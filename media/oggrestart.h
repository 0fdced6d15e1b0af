// Where an Ogg stream begins again: a logical stream met a second time in
// the same bytes, as when two streams encoded with the same serial number
// are joined end to end. vorbisfile takes such streams for one: it counts
// the frames of the last page's granule position and decodes on from one
// into the other, so the decoder is given only the bytes before.
#ifndef NYD_OGGRESTART_H
#define NYD_OGGRESTART_H

#include <cstdint>
#include <ogg/ogg.h>
#include <unordered_map>

class Oggrestart {
 public:
  // Records the next page (in the order of the bytes) in its logical
  // stream; true when its serial number belongs to a stream already met
  // that it cannot carry on: the page begins a stream, follows that
  // stream's last page, or its sequence number does not go forward.
  bool beginsagain(ogg_page* page);

 private:
  struct Logical {
    uint32_t pageno;
    bool ended;
  };
  std::unordered_map<int, Logical> streams;
};

#endif
