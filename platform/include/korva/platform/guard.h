#pragma once
// The guard every event handler of the library runs through: a failure never crosses the
// toolkit's event loop; it is handed to the library application object's exception handler
// (or its default display when none is installed).
#include <QMetaObject>
#include <QObject>
#include <concepts>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace korva::platform {

// A failure that ends an operation quietly: the guard drops it and shows nothing.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Hands the failure being handled to the application object. Call only inside a catch block.
void deliverCurrentFailure() noexcept;

template <class Action>
void guard(Action&& action) noexcept {
    try {
        std::forward<Action>(action)();
    } catch (...) {
        deliverCurrentFailure();
    }
}

// Runs an action whose failures must not be seen at all (a missing sound device, a focus change
// on a hidden window).
template <class Action>
void ignoreFailures(Action&& action) noexcept {
    try {
        std::forward<Action>(action)();
    } catch (...) {
    }
}

namespace detail {

template <class Function>
struct Guarded {
    Function function;

    // The return type only exists for argument lists the function accepts, which lets the
    // toolkit drop trailing signal arguments the handler does not take.
    template <class... Args>
    auto operator()(Args&&... args)
        -> decltype(std::invoke(std::declval<Function&>(), std::forward<Args>(args)...), void()) {
        guard([&] { std::invoke(function, std::forward<Args>(args)...); });
    }
};

template <class Receiver, class Member>
struct GuardedMember {
    Receiver* receiver;
    Member member;

    template <class... Args>
    auto operator()(Args&&... args) -> decltype(std::invoke(std::declval<Member>(), std::declval<Receiver*>(),
                                                            std::forward<Args>(args)...),
                                                void()) {
        guard([&] { std::invoke(member, receiver, std::forward<Args>(args)...); });
    }
};

}  // namespace detail

// Connects a signal to a handler that runs through the guard. The connection ends with context.
template <class Sender, class Signal, class Handler>
requires(!std::is_member_function_pointer_v<std::decay_t<Handler>>) QMetaObject::Connection
    connectGuarded(const Sender* sender, Signal signal, const QObject* context, Handler&& handler) {
    return QObject::connect(sender, signal, context,
                            detail::Guarded<std::decay_t<Handler>>{std::forward<Handler>(handler)});
}

// Connects a signal to a member handler of receiver (virtual handlers dispatch as usual).
template <class Sender, class Signal, class Receiver, class Member>
requires std::is_member_function_pointer_v<Member> && std::derived_from<Receiver, QObject>
    QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Receiver* receiver,
                                           Member member) {
    return QObject::connect(sender, signal, receiver,
                            detail::GuardedMember<Receiver, Member>{receiver, member});
}

}  // namespace korva::platform
