#pragma once

#include <ostream>

namespace vcl {

// A field that reads and writes through its owner, so that handlers read as the designer
// wrote them: Label1->Caption = dir; int i = ListBox1->ItemIndex;
template <class Owner, class T> class Property {
public:
    using Getter = T (Owner::*)() const;
    using Setter = void (Owner::*)(T);

    Property(Owner* owner, Getter getter, Setter setter)
        : owner_(owner), get_(getter), set_(setter) {}
    Property(const Property&) = delete;

    T get() const { return (owner_->*get_)(); }
    operator T() const { return get(); }
    T operator()() const { return get(); }

    Property& operator=(T value) {
        (owner_->*set_)(std::move(value));
        return *this;
    }
    // Assigning one property to another copies the value, not the binding.
    Property& operator=(const Property& other) { return *this = other.get(); }

    friend bool operator==(const Property& p, const T& v) { return p.get() == v; }
    friend std::ostream& operator<<(std::ostream& os, const Property& p) { return os << p.get(); }

private:
    Owner* owner_;
    Getter get_;
    Setter set_;
};

// Read-only counterpart, for values such as a list's entry count.
template <class Owner, class T> class ReadOnlyProperty {
public:
    using Getter = T (Owner::*)() const;

    ReadOnlyProperty(Owner* owner, Getter getter) : owner_(owner), get_(getter) {}
    ReadOnlyProperty(const ReadOnlyProperty&) = delete;
    ReadOnlyProperty& operator=(const ReadOnlyProperty&) = delete;

    T get() const { return (owner_->*get_)(); }
    operator T() const { return get(); }
    T operator()() const { return get(); }

    friend bool operator==(const ReadOnlyProperty& p, const T& v) { return p.get() == v; }
    friend std::ostream& operator<<(std::ostream& os, const ReadOnlyProperty& p) {
        return os << p.get();
    }

private:
    Owner* owner_;
    Getter get_;
};

} // namespace vcl
