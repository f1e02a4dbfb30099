#pragma once

#include <utility>

namespace core {

// A part of the program that a test may stand in for: the error box, the file dialogs, the
// registry, a timer's interval, a system call that is to fail. It holds the real thing until
// a test replaces it; the program itself never does. The stand-in stays until the guard that
// replace() returns goes, which puts back what was there before.
template <class T> class Seam {
public:
    constexpr explicit Seam(T real) : current_(std::move(real)) {}
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

    const T& get() const noexcept { return current_; }

    template <class... Args> decltype(auto) operator()(Args&&... args) const {
        return current_(std::forward<Args>(args)...);
    }

    class [[nodiscard]] Replacement {
    public:
        Replacement(Replacement&& other) noexcept
            : seam_(std::exchange(other.seam_, nullptr)), previous_(std::move(other.previous_)) {}
        Replacement(const Replacement&) = delete;
        Replacement& operator=(const Replacement&) = delete;
        Replacement& operator=(Replacement&&) = delete;
        ~Replacement() {
            if (seam_)
                seam_->current_ = std::move(previous_);
        }

    private:
        friend class Seam;
        Replacement(Seam& seam, T previous) : seam_(&seam), previous_(std::move(previous)) {}

        Seam* seam_;
        T previous_;
    };

    // Stand-ins replaced in turn are put back in the opposite order, as scopes end.
    Replacement replace(T standIn) {
        T previous = std::exchange(current_, std::move(standIn));
        return Replacement(*this, std::move(previous));
    }

private:
    T current_;
};

} // namespace core
