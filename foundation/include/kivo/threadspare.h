#ifndef KIVO_THREADSPARE_H
#define KIVO_THREADSPARE_H

namespace Kivo
{

// What an object made for each small piece of work (a writer, a serializer,
// a vocabulary) would otherwise allocate anew each time, kept on the thread
// from one such object to the next: one being destroyed hands its parts
// over when the spare holds none, the next one made takes them. The spare is
// made by an object being made, never by one being destroyed, and it goes
// with the thread; an object destroyed after that (a static one at exit)
// finds none. There is one spare for each type T: each kind of object names
// a type of its own.
template <class T> struct ThreadSpare
{
    T parts;
    // Whether parts hold what an object handed over.
    bool held = false;

    // The thread's spare; made first when create is true. Null when it was
    // not made yet, or is gone with the thread.
    static ThreadSpare* of(bool create)
    {
        // Plain pointers, which outlive the thread's objects.
        thread_local ThreadSpare* tpSpare = nullptr;
        thread_local bool tGone = false;
        struct Owner
        {
            ~Owner()
            {
                delete tpSpare;
                tpSpare = nullptr;
                tGone = true;
            }
        };
        if (!tpSpare && !tGone && create)
        {
            static thread_local Owner owner;
            tpSpare = new ThreadSpare;
        }
        return tpSpare;
    }
};

} // namespace Kivo

#endif
