// Times the sample transport's copies against memcpy of the same bytes and
// prints the ratio (memcpy time / transport time; 1.0 is as fast as memcpy).
// Built with the tree, run by hand: timings belong in no test.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "driver/streaming/SampleTransport.h"

namespace {

void Barrier(void* p) { asm volatile("" : : "r"(p) : "memory"); }

// The best of several passes: on a shared machine a pass that others
// interrupted measures them, not the copy. Both sides are timed alike.
double Seconds(int rounds, const std::function<void()>& work) {
  constexpr int kPasses = 7;
  double best = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds / kPasses; ++r) work();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (pass == 0 || took < best) best = took;
  }
  return best * kPasses;
}

double Compare(const char* what, int rounds, ULONG bytes, const std::function<void()>& transport) {
  std::vector<UCHAR> from(bytes, 1), to(bytes);
  double copy = Seconds(rounds, [&] {
    std::memcpy(to.data(), from.data(), bytes);
    Barrier(to.data());
  });
  double moved = Seconds(rounds, transport);
  double ratio = copy / moved;
  std::printf("%-28s %6u bytes  memcpy %7.1f ns  transport %7.1f ns  ratio %.2f\n", what, bytes,
              copy * 1e9 / rounds, moved * 1e9 / rounds, ratio);
  return ratio;
}

}  // namespace

int main() {
  const int rounds = 2000000;
  const ULONG frames = 44;
  std::vector<USHORT> areas(8 * 1024);
  ChannelSlot in[8], out[2];
  for (int c = 0; c < 6; ++c) in[c] = {reinterpret_cast<UCHAR*>(&areas[c * 1024]), 2048, 0};
  for (int c = 0; c < 2; ++c) out[c] = {reinterpret_cast<UCHAR*>(&areas[(6 + c) * 1024]), 2048, 0};
  std::vector<ULONG> packet(6 * frames);
  ULONG position = 0;
  double worst = 1e9, r;

  r = Compare("output interleave, 2 ch", rounds, 4 * frames, [&] {
    position = InterleaveAsioOutput(&out[0], &out[1], position, packet.data(), frames);
    Barrier(packet.data());
  });
  worst = r < worst ? r : worst;
  r = Compare("input de-interleave, 6 ch", rounds, 12 * frames, [&] {
    position = DeinterleaveAsioInput(in, 6, position, reinterpret_cast<UCHAR*>(packet.data()), 12 * frames);
    Barrier(areas.data());
  });
  worst = r < worst ? r : worst;
  std::vector<UCHAR> ringBytes(16384);
  RingBufferRecord ring{ringBytes.data(), 16384, 0, 0, 0};
  r = Compare("ring output copy", rounds, 4 * frames, [&] {
    ring.WritePosition = (ring.ReadPosition + 8192) % 16384;
    ring.Wraps = ring.WritePosition < ring.ReadPosition;
    CopyFromRing(&ring, reinterpret_cast<UCHAR*>(packet.data()), 4 * frames);
    Barrier(packet.data());
  });
  worst = r < worst ? r : worst;
  r = Compare("ring input append", rounds, 4 * frames, [&] {
    AppendToRing(&ring, reinterpret_cast<UCHAR*>(packet.data()), 4 * frames);
    Barrier(ringBytes.data());
  });
  worst = r < worst ? r : worst;
  std::printf("lowest ratio %.2f (goal: 0.5 or more)\n", worst);
  return 0;
}
