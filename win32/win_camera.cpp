// The camera library: the natives, the records of the running captures and
// the main thread's handling of a captured frame. A running Cam value is an
// external root keyed by its capture window, so it lives until it is
// stopped, whether or not the program still holds it.
#include "win_camera.h"

#include <cstdint>

#include "compiler.h"
#include "extroots.h"
#include "interpreter.h"
#include "memory.h"
#include "stdlib_native.h"
#include "terminal.h"
#include "util.h"
#include "win_bitmap.h"
#include "winhook.h"
#include "winutil.h"

namespace {

// Window handles fit in 32 bits, on 64-bit Windows too.
uint32_t keyof(HWND hwnd) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)); }

// The capture window of a Cam's slot 0 (a raw block), or null for nil.
HWND windowof(uint32_t cam) {
  uint32_t w = TABGET(VALTOPNT(cam), CAM_CAPTURE);
  return w == NIL ? nullptr : static_cast<HWND>(PNTBLOCKGET(VALTOPNT(w)));
}

// VfW knows at most ten drivers.
constexpr int MAXDRIVERS = 10;
constexpr int DESCSIZE = 255;

// camList: [[name, version] ...] in driver order, nil for none.
int camList(void* context) {
  Memory* m = static_cast<Camera*>(context)->m;
  int n = 0;
  for (int i = 0; i < MAXDRIVERS; i++) {
    char name[DESCSIZE + 1] = {0}, version[DESCSIZE + 1] = {0};
    if (!capGetDriverDescriptionA(static_cast<UINT>(i), name, DESCSIZE, version, DESCSIZE)) break;
    name[DESCSIZE] = version[DESCSIZE] = 0;
    int k = m->pushstring(name);
    if (!k) k = m->pushstring(version);
    if (!k) k = m->push(NIL);
    if (!k) k = m->deftab(2);
    if (!k) k = m->deftab(2);
    if (k) return k;
    n++;
  }
  int k = m->push(NIL);
  for (int i = 0; i < n && !k; i++) k = m->deftab(2);
  return k;
}

// camStart driver bitmap callback period.
int camStart(void* context) {
  Camera* c = static_cast<Camera*>(context);
  Memory* m = c->m;
  int driver = VALTOINT(m->get(3));
  uint32_t bmp = m->get(2);
  int period = VALTOINT(m->get(0));  // nil counts as 0
  Nydbitmap* b = bmp == NIL ? nullptr : static_cast<Nydbitmap*>(EXTOBJ(VALTOPNT(bmp)));
  if (!b) return natresult(m, 4, NIL);
  // The Cam and its slot-0 block exist before anything is opened.
  int k = m->push(NIL);
  if (!k) k = m->push(bmp);
  if (!k) k = m->push(m->get(3));
  if (!k) k = m->deftab(3);
  if (!k) k = m->pushpnt(nullptr);
  if (k) return k;
  CamCapture* rec = c->add();
  if (!rec) {
    m->drop(2);
    return natresult(m, 4, NIL);
  }
  k = _camOpen(m, rec, b->width, b->height, driver, period);
  if (k) {
    m->term->printf(1, "camError : %d\n", k);
    c->close(rec);
    m->drop(2);
    return natresult(m, 4, NIL);
  }
  uint32_t slot = m->pull();
  RAWPNTSET(TABSTART(VALTOPNT(slot)), rec->hwnd);
  uint32_t cam = m->get(0);
  m->tabset(VALTOPNT(cam), CAM_CAPTURE, slot);
  k = m->util->extroots->registerextroot(c->camkind, keyof(rec->hwnd), NIL, _camKill, c);
  if (k) {
    // Nothing may stream for a value that is not registered.
    c->close(rec);
    m->tabset(VALTOPNT(cam), CAM_CAPTURE, NIL);
    return k;
  }
  m->pull();
  return natresult(m, 4, cam);
}

int camStop(void* context) {
  Camera* c = static_cast<Camera*>(context);
  uint32_t v = c->m->get(0);
  if (v != NIL) _camKill(c, v, 0);
  return 0;
}

const char* const camname[] = {nullptr, "camList", "camStart", "camStop"};
const NATIVEVAL camval[] = {0, NATIVEFUN(camList), NATIVEFUN(camStart), NATIVEFUN(camStop)};
const int camcode[] = {CODE_TYPE, 0, 4, 1};
const char* const camtype[] = {"Cam", "fun[]list list S", "fun[I Bitmap fun[Cam]I I]Cam", "fun[Cam]Cam"};

// Copies the frame into the bitmap when it holds a whole picture of the
// bitmap's size: rows padded to 4 bytes as in any DIB, or packed.
void importframe(Nydbitmap* b, const CamCapture* rec) {
  if (b->failed() || !rec->frame) return;
  int64_t packed = static_cast<int64_t>(b->width) * 3;
  int64_t padded = (packed + 3) & ~static_cast<int64_t>(3);
  int64_t len = static_cast<int64_t>(rec->framelen);
  if (len >= padded * b->height) b->import24upsidedown(rec->frame, padded);
  else if (len >= packed * b->height) b->import24upsidedown(rec->frame, packed);
}

}  // namespace

Camera::~Camera() {
  while (captures) close(captures);
}

int Camera::init(Memory* mem) {
  m = mem;
  camkind = m->util->extroots->getavailableid();
  Winhook* hook = m->winutil ? m->winutil->getwinhook() : nullptr;
  if (!hook) return -1;
  msg = hook->msg_newid();
  hook->msg_create(this, msg, camEvent);
  return m->util->compiler->addnative(4, camname, camval, camcode, camtype, this);
}

CamCapture* Camera::add() {
  Winhook* hook = m->winutil ? m->winutil->getwinhook() : nullptr;
  // No frame could ever reach the program without the window.
  if (!hook || !hook->target("Camera", "capture")) return nullptr;
  CamCapture* rec = new CamCapture();
  rec->cam = this;
  rec->target = reinterpret_cast<HWND>(hook->gethwnd());
  rec->msg = msg;
  rec->serial = nextserial++;
  rec->next = captures;
  captures = rec;
  return rec;
}

CamCapture* Camera::find(HWND hwnd, uint32_t serial) const {
  CamCapture* rec = find(hwnd);
  return rec && rec->serial == serial ? rec : nullptr;
}

CamCapture* Camera::find(HWND hwnd) const {
  if (!hwnd) return nullptr;
  for (CamCapture* rec = captures; rec; rec = rec->next)
    if (rec->hwnd == hwnd) return rec;
  return nullptr;
}

void Camera::close(CamCapture* rec) {
  _camClose(rec);
  for (CamCapture** p = &captures; *p; p = &(*p)->next) {
    if (*p == rec) {
      *p = rec->next;
      break;
    }
  }
  delete rec;
}

int camInit(void*, Memory* m, void** obj) { return nydlibnew<Camera>(m, obj); }

void camRelease(void* obj) { delete static_cast<Camera*>(obj); }

int _camKill(void* camera, uint32_t value, int) {
  Camera* c = static_cast<Camera*>(camera);
  Memory* m = c->m;
  HWND hwnd = windowof(value);
  CamCapture* rec = c->find(hwnd);
  m->term->printf(4, "kill cam %d\n", static_cast<int>(reinterpret_cast<intptr_t>(rec)));
  if (!hwnd) return 0;
  if (rec) c->close(rec);
  m->util->extroots->removeextroot(c->camkind, keyof(hwnd));
  m->tabset(VALTOPNT(value), CAM_CAPTURE, NIL);
  return 0;
}

int camEvent(void* camera, int, uintptr_t wparam, intptr_t lparam) {
  Camera* c = static_cast<Camera*>(camera);
  Memory* m = c->m;
  HWND hwnd = reinterpret_cast<HWND>(wparam);
  // A message of a stopped capture finds no record.
  CamCapture* rec = c->find(hwnd, static_cast<uint32_t>(lparam));
  if (!rec || !rec->pending.load(std::memory_order_acquire)) return 0;
  uint32_t cam = m->util->extroots->searchextroot(c->camkind, keyof(hwnd));
  if (cam == NIL || windowof(cam) != hwnd) {
    rec->pending.store(0, std::memory_order_release);
    return 0;
  }
  uint32_t bmp = TABGET(VALTOPNT(cam), CAM_BITMAP);
  Nydbitmap* b = bmp == NIL ? nullptr : static_cast<Nydbitmap*>(EXTOBJ(VALTOPNT(bmp)));
  if (b) importframe(b, rec);
  rec->pending.store(0, std::memory_order_release);
  uint32_t cb = TABGET(VALTOPNT(cam), CAM_CALLBACK);
  if (cb == NIL) return 0;
  if (m->push(cam) || m->push(cb)) return 1;
  if (!m->util->interpreter->go()) m->drop(1);
  return 1;
}
