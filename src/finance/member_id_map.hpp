// A map from member ids (or other ids, as the staff's) to a small value, for one pass over
// hundreds of thousands of visits or payments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvo {

// A year of a big club's visits looks some twenty thousand members up half a million times in
// no order, and each lookup mostly waits for memory that is not in the processor's cache. So a
// lookup reads one slot of a flat table, which holds the value and where the id is, and the id
// itself from one buffer of ids side by side; not a chain of separately allocated nodes. The
// slots are kept small (a piece of the hash instead of all of it) so that more of them stay in
// the cache.
template <class Value>
class MemberIdMap {
public:
    MemberIdMap() : slots_(1024) {}

    // The member's value, and true when it was made just now (value-initialised). The reference
    // lasts until the next member is added.
    std::pair<Value&, bool> find_or_add(std::string_view member) {
        const std::uint64_t hash = hash_of(member);
        std::size_t i = slot_of(hash, member);
        if (slots_[i].tag != 0) return {slots_[i].value, false};
        if ((count_ + 1) * 4 > slots_.size() * 3) {
            grow();
            i = slot_of(hash, member);
        }
        slots_[i] = Slot{tag_of(hash), static_cast<std::uint32_t>(member.size()), ids_.size(), Value{}};
        ids_.append(member);
        ++count_;
        return {slots_[i].value, true};
    }

    // The member's value, or nullptr when the member was never added.
    const Value* find(std::string_view member) const {
        const Slot& slot = slots_[slot_of(hash_of(member), member)];
        return slot.tag != 0 ? &slot.value : nullptr;
    }
    Value* find(std::string_view member) { return const_cast<Value*>(std::as_const(*this).find(member)); }

    std::size_t size() const { return count_; }

    // Calls on_entry(id, value) for every member, in no particular order.
    template <class OnEntry>
    void for_each(OnEntry on_entry) const {
        for (const Slot& slot : slots_) {
            if (slot.tag != 0) on_entry(id_of(slot), slot.value);
        }
    }
    template <class OnEntry>
    void for_each(OnEntry on_entry) {
        for (Slot& slot : slots_) {
            if (slot.tag != 0) on_entry(id_of(slot), slot.value);
        }
    }

private:
    struct Slot {
        std::uint32_t tag = 0;  // high bits of the hash, never 0; 0: a free slot
        std::uint32_t length = 0;
        std::size_t offset = 0;  // of the id in `ids_`
        Value value{};
    };

    static std::uint64_t hash_of(std::string_view id) { return std::hash<std::string_view>{}(id); }

    static std::uint32_t tag_of(std::uint64_t hash) {
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        return tag != 0 ? tag : 1;
    }

    std::string_view id_of(const Slot& slot) const { return std::string_view(ids_).substr(slot.offset, slot.length); }

    // The member's slot, or the free slot where it would go.
    std::size_t slot_of(std::uint64_t hash, std::string_view member) const {
        const std::uint32_t tag = tag_of(hash);
        for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.tag == 0 || (slot.tag == tag && id_of(slot) == member)) return i;
        }
    }

    // Twice the size at a time, so that the table stays small; the ids are hashed again, which
    // for twenty thousand members costs less than reading one more slot per lookup would.
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.tag == 0) continue;
            std::size_t i = hash_of(id_of(slot)) & (slots_.size() - 1);
            while (slots_[i].tag != 0) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;  // a power of two, at most three quarters full
    std::string ids_;
    std::size_t count_ = 0;
};

}  // namespace zarvo
