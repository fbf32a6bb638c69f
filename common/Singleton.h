#pragma once

// Makes one object of class T the process-wide instance of T. The derived
// class passes its complete object (never a cast `this` from here: during
// construction of the base the object is not yet a T). Nothing is ever
// created on demand: `instance` is null until an object registers, and null
// again once that object is gone.
template <typename T>
class Singleton
{
public:
    static T* instance() { return sInstance; }

protected:
    explicit Singleton(T* self)
        : mSelf(self)
    {
        sInstance = self;
    }

    virtual ~Singleton() { releaseInstance(mSelf); }

    // Clears the registration early, for an object that must stop being
    // reachable before its own destructor has finished.
    static void releaseInstance(T* self)
    {
        if (sInstance == self)
            sInstance = nullptr;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    T* mSelf;
    static inline T* sInstance = nullptr;
};
