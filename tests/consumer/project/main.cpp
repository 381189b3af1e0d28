/*
 * Throws a FileNotFoundException while a scoped lock is held, catches it as IOException, and exits
 * 0 only if its display text matches.
 */
#include "kivo/exception.h"
#include "kivo/mutex.h"

#include <iostream>

int main()
{
    Kivo::Mutex mutex;
    Kivo::Mutex::ScopedLock lock(mutex);
    try
    {
        throw Kivo::FileNotFoundException("consumer.txt");
    }
    catch (const Kivo::IOException& exc)
    {
        std::cout << exc.displayText() << std::endl;
        return exc.displayText() == "File not found: consumer.txt" ? 0 : 1;
    }
    return 1;
}
