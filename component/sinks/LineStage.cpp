#include "sinks/LineStage.h"

#include <chrono>
#include <new>
#include <thread>

#include <orvane/platform/kernel.h>

#include "sinks/WriterWake.h"

namespace {

std::atomic<int> g_nextShard{0};

// A pass of the consumer over the shards: where it stands in each, and the line there.
class CShardCursor {
 public:
  void Start(const CLineShard& shard, size_t end) {
    m_position = shard.Head();
    m_end = end;
    Read(shard);
  }
  bool HasLine() const { return m_position != m_end; }
  const CLineShard::Record& Line() const { return m_line; }
  size_t Position() const { return m_position; }
  void Advance(const CLineShard& shard) {
    m_position = m_next;
    Read(shard);
  }

 private:
  void Read(const CLineShard& shard) {
    if (HasLine()) m_line = shard.At(m_position, &m_next);
  }

  size_t m_position = 0;
  size_t m_end = 0;
  size_t m_next = 0;
  CLineShard::Record m_line{};
};

// A line stamped after the horizon but by less than this was staged while the shards were
// visited; one stamped later still was stamped before the clock was set back.
constexpr uint64_t kVisitSlack = 10000000;  // 1 s, in stamp units
constexpr size_t kReleaseStep = CLineShard::kCapacity / 8;

bool JustAfter(uint64_t stamp, uint64_t horizon) {
  return stamp > horizon && stamp - horizon < kVisitSlack;
}

// The shards that have lines, merged by stamp: each line taken is the oldest of the heads.
class CShardMerge {
 public:
  CShardMerge(const CLineShard* shards, CShardCursor* cursors, int count) : m_shards(shards) {
    for (int i = 0; i < count; ++i)
      if (cursors[i].HasLine()) m_active[m_count++] = {i, &cursors[i]};
  }
  // Takes the lines in stamp order up to the first one stamped just after horizon, telling
  // advanced(shard, position) where each shard's next line starts.
  template <typename Take, typename Advanced>
  void TakeUpTo(uint64_t horizon, Take&& take, Advanced&& advanced) {
    while (m_count > 0) {
      int oldest = 0;
      for (int i = 1; i < m_count; ++i)
        if (m_active[i].cursor->Line().time < m_active[oldest].cursor->Line().time) oldest = i;
      CShardCursor& cursor = *m_active[oldest].cursor;
      if (JustAfter(cursor.Line().time, horizon)) return;
      take(cursor.Line());
      cursor.Advance(m_shards[m_active[oldest].shard]);
      advanced(m_active[oldest].shard, cursor.Position());
      if (!cursor.HasLine()) m_active[oldest] = m_active[--m_count];
    }
  }

 private:
  struct Active {
    int shard;
    CShardCursor* cursor;
  };
  const CLineShard* const m_shards;
  Active m_active[CLineStage::kShards];
  int m_count = 0;
};

}  // namespace

CLineStage::CLineStage(COutputBuffer& buffer, Place place, void* context)
    : m_buffer(buffer), m_place(place), m_context(context) {
  m_buffer.SetMovedInto();
}

void CLineStage::ServedBy(CWriterWake* wake) {
  m_wake = wake;
  m_buffer.ServedBy(wake);
}

uint64_t CLineStage::Stamp() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Threads take shards in turn, so that up to kShards threads each have one of their own.
int CLineStage::ShardOfThisThread() {
  // Initial-exec: in the static TLS block, so that no thread allocates at its first line.
  static thread_local int shard __attribute__((tls_model("initial-exec"))) = -1;
  if (__builtin_expect(shard < 0, 0)) shard = g_nextShard.fetch_add(1) % kShards;
  return shard;
}

// Whether a writer takes the line just staged (and is woken if it sleeps).
bool CLineStage::LineTaken() { return m_wake != nullptr && m_wake->LineQueued(); }

void CLineStage::AfterStaging(size_t queued) {
  if (!LineTaken()) {
    Flush();  // nobody writes out for this thread: it does, now
  } else if (CWriterWake::RingCallsWriter(queued, CLineShard::kCapacity)) {
    m_wake->QueueFillingUp();
  }
}

// The shard full: the writer is woken and the caller waits for it to take lines out, or,
// with no writer running, takes them out itself.
bool CLineStage::AwaitRoom(CLineShard& shard) {
  if (!LineTaken()) {
    Flush();
    return true;
  }
  m_wake->QueueFillingUp();
  const size_t head = shard.Head();
  bool freed;
  m_roomWaiters.fetch_add(1);
  {
    std::unique_lock<std::mutex> room(m_roomMutex);
    freed = m_roomFreed.wait_for(room, std::chrono::milliseconds(COutputBuffer::kStallMs),
                                 [&] { return shard.Head() != head; });
  }
  m_roomWaiters.fetch_sub(1);
  if (!freed) COutputBuffer::NoteStall();
  return freed || !m_wake->GivingUpOnStalls();
}

void CLineStage::NotifyRoom() {
  if (m_roomWaiters.load() == 0) return;
  std::lock_guard<std::mutex> room(m_roomMutex);
  m_roomFreed.notify_all();
}

bool CLineStage::HasLines() const {
  for (const CLineShard& shard : m_shards)
    if (shard.HasLines()) return true;
  return false;
}

bool CLineStage::HasQueuedLines() const { return HasLines() || m_buffer.HasQueuedLines(); }

// Whether a shard holds enough for the writer to move lines in again at once.
bool CLineStage::IsFillingUp() const {
  for (const CLineShard& shard : m_shards)
    if (CWriterWake::RingFillingUp(shard.Queued(), CLineShard::kCapacity)) return true;
  return m_buffer.IsFillingUp();
}

// A move that took lines counts as written: the writer comes back for what it left.
bool CLineStage::WriteOut(bool partial) {
  if (!HasQueuedLines() || (!partial && !IsFillingUp())) return false;
  const bool moved = MoveIn(m_wake != nullptr && m_wake->GivingUpOnStalls());
  return m_buffer.WriteOut(partial) || moved;
}

void CLineStage::Flush() {
  MoveIn(true);
  m_buffer.Flush();
}

bool CLineStage::MoveIn(bool everything) {
  if (!HasLines()) return false;
  std::lock_guard<CSpinLock> move(m_moveLock);
  MoveInLocked(everything);
  return true;
}

void CLineStage::LockMovedIn() {
  m_moveLock.lock();
  if (HasLines()) MoveInLocked(true);
}

// m_moveLock held.
void CLineStage::MoveInLocked(bool everything) {
  // Lines stamped after the horizon wait for the next move: a shard visited early could still
  // take a line stamped before theirs. A flush takes everything: its caller wants every line
  // staged before it, whatever their order with the ones staged meanwhile.
  const uint64_t horizon = everything ? UINT64_MAX : Stamp();

  CShardCursor cursors[kShards];
  for (int i = 0; i < kShards; ++i) {
    m_shards[i].Lock();
    const size_t end = m_shards[i].Tail();
    m_shards[i].Unlock();
    cursors[i].Start(m_shards[i], end);
  }
  CShardMerge merge(m_shards, cursors, kShards);
  m_buffer.LockLines();
  // Room is given back as the move goes, so that a thread logging fast need not wait for
  // the whole move.
  merge.TakeUpTo(
      horizon, [this](const CLineShard::Record& line) { m_place(m_context, line); },
      [this](int shard, size_t position) {
        if (position - m_shards[shard].Head() < kReleaseStep) return;
        m_shards[shard].Release(position);
        NotifyRoom();
      });
  m_buffer.UnlockLines();
  for (int i = 0; i < kShards; ++i) m_shards[i].Release(cursors[i].Position());
  NotifyRoom();
}

// A move under way on a thread the signal stopped would never end: after a bounded wait the
// lines are read without the lock. Taken, the lock is never given back.
void CLineStage::HoldForSignal() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (!m_moveLock.try_lock() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// A shard's committed end covers whole lines only, so a line that another thread was laying
// out is left out.
void CLineStage::WriteOutFromSignal(Place writeLine, void* context) {
  CShardCursor cursors[kShards];
  for (int i = 0; i < kShards; ++i) cursors[i].Start(m_shards[i], m_shards[i].Tail());
  CShardMerge merge(m_shards, cursors, kShards);
  merge.TakeUpTo(
      UINT64_MAX, [&](const CLineShard::Record& line) { writeLine(context, line); },
      [](int, size_t) {});
}

void CLineStage::LockForFork() {
  m_moveLock.lock();
  for (CLineShard& shard : m_shards) shard.Lock();
  m_roomMutex.lock();
}

void CLineStage::UnlockAfterFork(bool inChild) {
  if (inChild) {
    new (&m_roomFreed) std::condition_variable();  // the parent's waiters are not here
    m_roomWaiters.store(0);
    for (CLineShard& shard : m_shards) shard.Reset();  // unlocked too
  } else {
    for (CLineShard& shard : m_shards) shard.Unlock();
  }
  m_roomMutex.unlock();
  m_moveLock.unlock();
}
