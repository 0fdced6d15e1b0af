// NydLib: one native library kept by Util, released when the machine is
// deleted. A library is a pair of functions: the init makes its object (if
// it has one) and registers its natives; the release frees that object.
#ifndef NYD_NYDLIB_H
#define NYD_NYDLIB_H

class Memory;

// init(argument, memory, where the object goes): 0 or a negative error code.
// The argument is null on the Unix builds.
typedef int (*NYDLIBINIT)(void* arg, Memory* m, void** obj);
// release(object): called once with whatever the init stored (null if
// nothing). Never null: a library with nothing to free gives an empty one.
typedef void (*NYDLIBRELEASE)(void* obj);

// An init whose object is a new T set up by T::init(m): the object stored
// on success; deleted, and the code returned, on failure.
template <class T>
int nydlibnew(Memory* m, void** obj) {
  T* t = new T();
  int k = t->init(m);
  if (k) delete t;
  else *obj = t;
  return k;
}

class NydLib {
 public:
  void* obj = nullptr;
  NYDLIBRELEASE release;
  NydLib* next = nullptr;  // the older entry

  explicit NydLib(NYDLIBRELEASE r) : release(r) {}
  // Older entries go first, so deleting the head releases the libraries in
  // the order they were added.
  ~NydLib() {
    delete next;
    release(obj);
  }
  NydLib(const NydLib&) = delete;
  NydLib& operator=(const NydLib&) = delete;
};

#endif
