// A map from member ids to a small value, for one pass over hundreds of thousands of visits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvo {

// A year of a big club's visits looks some twenty thousand members up half a million times,
// so the slots sit in one flat array probed in line and the ids side by side in one buffer: a
// lookup reads one slot and one id, not a chain of separately allocated nodes.
template <class Value>
class MemberIdMap {
public:
    MemberIdMap() : slots_(1024) {}

    // The member's value, and true when it was made just now (value-initialised).
    std::pair<Value&, bool> find_or_add(std::string_view member) {
        const std::uint64_t hash = std::hash<std::string_view>{}(member);
        std::size_t i = slot_of(hash, member);
        if (slots_[i].used) return {slots_[i].value, false};
        if ((count_ + 1) * 4 > slots_.size() * 3) {
            grow();
            i = slot_of(hash, member);
        }
        slots_[i] = Slot{true, hash, ids_.size(), member.size(), Value{}};
        ids_.append(member);
        ++count_;
        return {slots_[i].value, true};
    }

    std::size_t size() const { return count_; }

    // Calls on_entry(id, value) for every member, in no particular order.
    template <class OnEntry>
    void for_each(OnEntry on_entry) const {
        for (const Slot& slot : slots_) {
            if (slot.used) on_entry(id_of(slot), slot.value);
        }
    }

private:
    struct Slot {
        bool used = false;
        std::uint64_t hash = 0;
        std::size_t offset = 0;  // of the id in `ids_`
        std::size_t length = 0;
        Value value{};
    };

    std::string_view id_of(const Slot& slot) const { return std::string_view(ids_).substr(slot.offset, slot.length); }

    // The member's slot, or the free slot where it would go.
    std::size_t slot_of(std::uint64_t hash, std::string_view member) const {
        for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (!slot.used || (slot.hash == hash && id_of(slot) == member)) return i;
        }
    }

    // Four times the size at a time: a month of a big club meets some fifteen thousand
    // members, and each growth moves every slot.
    void grow() {
        std::vector<Slot> old(slots_.size() * 4);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (!slot.used) continue;
            std::size_t i = slot.hash & (slots_.size() - 1);
            while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;  // a power of two, at most three quarters full
    std::string ids_;
    std::size_t count_ = 0;
};

}  // namespace zarvo
