#pragma once
// A list of handlers called in the order they were added. Handlers may remove themselves or
// others while the event runs; a removed handler is not called afterwards.
#include <functional>
#include <utility>
#include <vector>

namespace korva::data {

template <typename... Args>
class TEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns an id for remove().
    int add(Handler handler) {
        handlers_.emplace_back(++lastId_, std::move(handler));
        return lastId_;
    }
    void remove(int id) {
        std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
    }
    void clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }

    void operator()(Args... args) const {
        std::vector<int> ids;
        ids.reserve(handlers_.size());
        for (const auto& entry : handlers_) {
            ids.push_back(entry.first);
        }
        for (int id : ids) {
            Handler handler = find(id);  // a copy: the handler may remove itself
            if (handler) {
                handler(args...);
            }
        }
    }

private:
    Handler find(int id) const {
        for (const auto& entry : handlers_) {
            if (entry.first == id) {
                return entry.second;
            }
        }
        return {};
    }

    std::vector<std::pair<int, Handler>> handlers_;
    int lastId_ = 0;
};

}  // namespace korva::data
