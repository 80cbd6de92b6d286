/*
 * Decides which member wins each pointer. Members join an open arena through add(); after close(),
 * an acceptance, a lone remaining member or a sweep settles it. An acceptance made while the arena
 * is open is kept as the eager winner until close() looks at it. A decided arena leaves the map
 * before its members are called, so a member that resolves again from its callback finds nothing
 * to decide.
 */
#include "ui/gestures/arena.h"

#include <algorithm>

#include "ui/foundation/event_loop.h"

namespace ui {

void GestureArenaEntry::resolve(GestureDisposition disposition) const {
  if (arena_) arena_->resolve(pointer_, *member_, disposition);
}

GestureArenaManager::GestureArenaManager() = default;
GestureArenaManager::~GestureArenaManager() = default;

GestureArenaEntry GestureArenaManager::add(int pointer, GestureArenaMember& member) {
  // The first member to join creates the arena, open and not held.
  arenas_[pointer].members.push_back(&member);
  return GestureArenaEntry(this, pointer, &member);
}

void GestureArenaManager::close(int pointer) {
  auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  it->second.isOpen = false;
  tryToResolve(pointer);
}

void GestureArenaManager::sweep(int pointer) {
  auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  Arena& arena = it->second;
  if (arena.isHeld) {
    arena.hasPendingSweep = true;
    return;
  }
  // The list is moved out first, as erasing the arena destroys it.
  std::vector<GestureArenaMember*> members = std::move(arena.members);
  arenas_.erase(it);
  if (members.empty()) return;
  GestureArenaMember* winner = members.front();
  notifyDecision(pointer, std::move(members), winner);
}

void GestureArenaManager::hold(int pointer) {
  auto it = arenas_.find(pointer);
  if (it != arenas_.end()) it->second.isHeld = true;
}

void GestureArenaManager::release(int pointer) {
  auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  // Must be cleared before the sweep, which would otherwise put itself off again.
  it->second.isHeld = false;
  if (it->second.hasPendingSweep) sweep(pointer);
}

void GestureArenaManager::resolve(int pointer, GestureArenaMember& member, GestureDisposition disposition) {
  auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;  // already decided
  Arena& arena = it->second;
  auto found = std::find(arena.members.begin(), arena.members.end(), &member);
  if (found == arena.members.end()) return;
  if (disposition == GestureDisposition::rejected) {
    arena.members.erase(found);
    member.rejectGesture(pointer);
    if (!arena.isOpen) tryToResolve(pointer);
  } else if (arena.isOpen) {
    // The first to accept keeps the claim; later acceptances do not replace it.
    if (!arena.eagerWinner) arena.eagerWinner = &member;
  } else {
    resolveInFavorOf(pointer, member);
  }
}

void GestureArenaManager::forget(GestureArenaMember& member) {
  // Entries are nulled, not erased, because notifyDecision may be iterating over these very lists.
  for (auto* list : notifying_) std::replace(list->begin(), list->end(), &member, (GestureArenaMember*)nullptr);
  std::vector<int> touched;
  for (auto& [pointer, arena] : arenas_) {
    auto found = std::find(arena.members.begin(), arena.members.end(), &member);
    if (found == arena.members.end()) continue;
    arena.members.erase(found);
    if (arena.eagerWinner == &member) arena.eagerWinner = nullptr;
    if (!arena.isOpen) touched.push_back(pointer);
  }
  // Done after the loop, since tryToResolve may erase arenas from the map being walked.
  for (int pointer : touched) tryToResolve(pointer);
}

void GestureArenaManager::tryToResolve(int pointer) {
  auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  Arena& arena = it->second;
  if (arena.members.size() == 1) {
    // Decided after the event that closed the arena has been handled.
    EventLoop::current().scheduleMicrotask([this, pointer, alive = std::weak_ptr<bool>(alive_)] {
      // The microtask may run after the manager is gone; the expired token then keeps it from
      // using this.
      if (alive.lock()) resolveByDefault(pointer);
    });
  } else if (arena.members.empty()) {
    arenas_.erase(it);
  } else if (arena.eagerWinner) {
    resolveInFavorOf(pointer, *arena.eagerWinner);
  }
}

void GestureArenaManager::resolveByDefault(int pointer) {
  auto it = arenas_.find(pointer);
  // Checked again because the arena may have been swept, or its member may have left, since the
  // microtask was scheduled.
  if (it == arenas_.end() || it->second.members.size() != 1) return;
  GestureArenaMember* winner = it->second.members.front();
  arenas_.erase(it);
  winner->acceptGesture(pointer);
}

void GestureArenaManager::resolveInFavorOf(int pointer, GestureArenaMember& winner) {
  auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  std::vector<GestureArenaMember*> members = std::move(it->second.members);
  arenas_.erase(it);
  notifyDecision(pointer, std::move(members), &winner);
}

void GestureArenaManager::notifyDecision(int pointer, std::vector<GestureArenaMember*> members,
                                         GestureArenaMember* winner) {
  // The winner hears last, as losers let go before the winner acts; a sweep's
  // winner hears first, as it is the first member.
  bool winnerFirst = !members.empty() && members.front() == winner;
  // With members A, B, C the calls go A, C, B when B wins, and A, B, C when A wins. Erasing every
  // copy of the winner first means it is called once even if it joined twice.
  std::erase(members, winner);
  if (winnerFirst) members.insert(members.begin(), winner);
  else members.push_back(winner);
  // Lets forget() reach this local list during the callbacks. A decision made inside a callback
  // pushes and pops its own list before this one goes on, so the last list is always the one to
  // pop.
  notifying_.push_back(&members);
  for (GestureArenaMember* member : members) {
    if (!member) continue;
    if (member == winner) member->acceptGesture(pointer);
    else member->rejectGesture(pointer);
  }
  notifying_.pop_back();
}

}  // namespace ui
