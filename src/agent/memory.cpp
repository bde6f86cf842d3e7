/*
 * Turns an agent's JSON memory into a flat list of key paths with their texts, and picks out the
 * current prompt from such a list. flatten_memory settles the top-level cases and hands objects
 * with members to flatten_value, which walks nested objects and gets each text from leaf_text.
 * Only object keys make path segments; an array is a single leaf however deep it is.
 */
#include "agent/memory.hpp"

#include <algorithm>
#include <string_view>

#include "json/writer.hpp"

namespace agent {

namespace {

// Deep memories are walked with an explicit stack: the value is outside
// input and a recursive walk would let its depth pick the stack size.
struct Frame {
    // The pointers borrow from the value being walked, so it must stay alive and unchanged until
    // the walk ends.
    std::vector<const json::Member*> members;  // sorted by key
    std::size_t next = 0;
};

std::vector<const json::Member*> sorted_members(const json::Object& object) {
    std::vector<const json::Member*> members;
    members.reserve(object.size());
    for (const json::Member& m : object) members.push_back(&m);
    // Stable, so members with equal keys would keep the order in which the object yields them.
    std::stable_sort(members.begin(), members.end(),
                     [](const json::Member* a, const json::Member* b) { return a->key < b->key; });
    return members;
}

}  // namespace

std::string leaf_text(const json::Value& value) {
    switch (value.kind()) {
        case json::Kind::Null: return "null";
        case json::Kind::Bool: return value.as_bool() ? "true" : "false";
        case json::Kind::Number: return value.number_text();
        case json::Kind::String: return value.as_string();
        case json::Kind::Array:
        case json::Kind::Object: {
            std::string out;
            try {
                json::write_compact(value, out);
            } catch (const std::exception&) {
                // The writer may have thrown halfway, so the partial text is dropped and the leaf
                // shows as empty.
                return {};
            }
            return out;
        }
    }
    return {};
}

// With an empty path, {"b":2,"a":{"c":1}} gives a.c = "1", then b = "2". An object without members
// adds no entry at any level.
void flatten_value(const json::Value& value, std::vector<std::string>& path, std::vector<MemoryEntry>& out) {
    if (!value.is_object()) {
        out.push_back(MemoryEntry{path, leaf_text(value)});
        return;
    }
    const std::size_t base = path.size();
    std::vector<Frame> stack;
    stack.push_back(Frame{sorted_members(value.as_object()), 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.members.size()) {
            stack.pop_back();
            // The outermost frame pushed no key, so at its end the path is back at `base` and the
            // caller's segments must stay.
            if (path.size() > base) path.pop_back();
            continue;
        }
        // `next` moves on before the push below, which may reallocate the stack and leave `top`
        // dangling; `m` points into the JSON value and stays valid.
        const json::Member* m = top.members[top.next++];
        path.push_back(m->key);
        if (m->value.is_object()) {
            // The key stays on the path until this object's frame is done.
            stack.push_back(Frame{sorted_members(m->value.as_object()), 0});
            continue;
        }
        out.push_back(MemoryEntry{path, leaf_text(m->value)});
        path.pop_back();
    }
}

std::vector<MemoryEntry> flatten_memory(const json::Value& memory) {
    std::vector<MemoryEntry> out;
    const json::Object* object = memory.if_object();
    // Only a null or a memberless top level gets this hint; {"a":{}} goes through the walk and
    // returns an empty list.
    if (memory.is_null() || (object != nullptr && object->empty())) {
        out.push_back(MemoryEntry{{"memory"}, "Memory may be empty until the Agent Session receives an Event."});
        return out;
    }
    if (object != nullptr) {
        std::vector<std::string> path;
        flatten_value(memory, path, out);
        return out;
    }
    out.push_back(MemoryEntry{{"value"}, leaf_text(memory)});
    return out;
}

// Dots inside keys are not escaped, so the paths {"a.b"} and {"a","b"} both read "a.b".
std::string dotted_path(const MemoryEntry& entry) {
    std::string out;
    for (std::size_t i = 0; i < entry.path.size(); ++i) {
        if (i > 0) out += '.';
        out += entry.path[i];
    }
    return out;
}

std::optional<std::size_t> current_prompt_entry(const std::vector<MemoryEntry>& entries) {
    static constexpr std::string_view kSuffix = "CURRENTPROMPT";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].path.empty()) continue;
        const std::string& last = entries[i].path.back();
        // Without this check the unsigned subtraction below would wrap for a short key and substr
        // would throw.
        if (last.size() < kSuffix.size()) continue;
        const std::string_view tail = std::string_view(last).substr(last.size() - kSuffix.size());
        bool match = true;
        for (std::size_t k = 0; k < kSuffix.size(); ++k) {
            char c = tail[k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != kSuffix[k]) {
                match = false;
                break;
            }
        }
        if (match) return i;
    }
    return std::nullopt;
}

}  // namespace agent
