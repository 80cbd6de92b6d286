#pragma once

#include <map>
#include <memory>
#include <vector>

namespace ui {

// Takes part in deciding which gesture a pointer sequence is.
class GestureArenaMember {
 public:
  virtual ~GestureArenaMember() = default;
  // This member won the pointer's arena.
  virtual void acceptGesture(int pointer) = 0;
  // This member lost, or withdrew.
  virtual void rejectGesture(int pointer) = 0;
};

enum class GestureDisposition { accepted, rejected };

class GestureArenaManager;

// A member's ticket in one pointer's arena.
class GestureArenaEntry {
 public:
  GestureArenaEntry() = default;
  GestureArenaEntry(GestureArenaManager* arena, int pointer, GestureArenaMember* member)
      : arena_(arena), pointer_(pointer), member_(member) {}
  // Declares victory or defeat; both take effect once the arena is closed.
  void resolve(GestureDisposition disposition) const;

 private:
  GestureArenaManager* arena_ = nullptr;
  int pointer_ = 0;
  GestureArenaMember* member_ = nullptr;
};

// One arena per pointer: every recognizer that saw the pointer's down event
// joins it; the first to accept wins, the last one standing wins, and when
// the pointer goes up with no decision the first member to have joined wins
// (unless the arena is held, as a double tap holds it between its taps).
class GestureArenaManager {
 public:
  GestureArenaManager();
  ~GestureArenaManager();

  GestureArenaEntry add(int pointer, GestureArenaMember& member);
  // No more members may join (the binding calls it after the down event).
  void close(int pointer);
  // The pointer went up: decide now unless held.
  void sweep(int pointer);
  void hold(int pointer);
  // Lets a held arena decide; a sweep that was put off runs now.
  void release(int pointer);
  void resolve(int pointer, GestureArenaMember& member, GestureDisposition disposition);
  // Removes a member that is going away from every arena without calling it.
  void forget(GestureArenaMember& member);

 private:
  struct Arena {
    std::vector<GestureArenaMember*> members;
    bool isOpen = true;
    bool isHeld = false;
    bool hasPendingSweep = false;
    GestureArenaMember* eagerWinner = nullptr;
  };
  void tryToResolve(int pointer);
  void resolveByDefault(int pointer);
  void resolveInFavorOf(int pointer, GestureArenaMember& winner);
  // Calls the members of a decided arena; one that goes away meanwhile (its
  // owner disposed of it from an earlier member's callback) is skipped.
  void notifyDecision(int pointer, std::vector<GestureArenaMember*> members, GestureArenaMember* winner);

  std::map<int, Arena> arenas_;
  std::vector<std::vector<GestureArenaMember*>*> notifying_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
