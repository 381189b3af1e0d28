#include "kivo/namedevent_posix.h"

#include "kivo/descriptor_posix.h"
#include "kivo/exception.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kivo
{

// The shared state. Auto-reset semantics: a set() hands one token to a
// registered waiter when there is one, else leaves the event signalled for
// the next wait(); the semaphore carries the tokens, so a waiter that
// registered but has not yet blocked cannot miss its wake-up.
struct NamedEventImpl::State
{
    pthread_mutex_t mutex;
    sem_t wakeup;
    UInt32 waiters;
    UInt32 signalled;
};

namespace
{

// Byte ranges of the shared object used as open-file-description locks,
// which the system releases when a holder closes or dies. OFD locks, not
// process locks: two event objects in one process count as two holders.
const off_t GUARD_BYTE = 0;  // held exclusively while opening or closing
const off_t HOLDER_BYTE = 1; // held shared by every open event object

// Gives up after this many times finding the name removed under us by a
// closing last holder; each retry means another process made progress.
const int MAX_OPEN_ATTEMPTS = 100;

enum LockResult
{
    LOCK_TAKEN,
    LOCK_BUSY,
    LOCK_FAILED
};

LockResult lockByte(int fd, short type, off_t byte, bool block)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    for (;;)
    {
        if (fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return LOCK_TAKEN;
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EACCES) ? LOCK_BUSY : LOCK_FAILED;
    }
}

// The object must belong to the user alone: a name that another user
// created first is refused rather than shared.
bool isPrivateObject(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The user's own place for named events in the shared memory file system:
// a directory only the user can enter or add to, so no other local user can
// take one of its names first. The shared directory is sticky: nobody else
// can remove or rename it once it is there. One that another user made
// first (or anything else at its name) is refused.
std::string userDirectory()
{
    const std::string path = "/dev/shm/kivo-" + std::to_string(geteuid());
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw SystemException("cannot create named event directory", path, errno);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        throw SystemException("cannot create named event directory", path, errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        throw SystemException("named event directory taken by another user", path);
    return path;
}

// Creates the object, or opens the one of that name that another of the
// user's processes created; ENOENT when it went away in between.
int createOrOpen(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    return fd;
}

bool initState(void* p)
{
    auto* pState = new (p) NamedEventImpl::State;
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return false;
    bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutex_init(&pState->mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!ok || sem_init(&pState->wakeup, 1, 0) != 0)
        return false;
    pState->waiters = 0;
    pState->signalled = 0;
    return true;
}

// Locks the shared mutex; a holder that died while holding it leaves
// nothing half-done worth repairing (the state is two counters), so the
// mutex is just marked consistent again.
class StateLock
{
public:
    StateLock(pthread_mutex_t& mutex, const char* failure, const std::string& name) : _mutex(mutex)
    {
        int rc = pthread_mutex_lock(&_mutex);
        if (rc == EOWNERDEAD)
            rc = pthread_mutex_consistent(&_mutex);
        if (rc != 0)
            throw SystemException(failure, name);
    }
    ~StateLock() { pthread_mutex_unlock(&_mutex); }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    pthread_mutex_t& _mutex;
};

} // namespace

NamedEventImpl::NamedEventImpl(const std::string& name) : _name(name), _fd(-1), _pState(nullptr)
{
    // Each user's events live in the user's own directory; a name is one
    // entry there, so "/" and the names of the directory itself are refused.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos)
        throw SystemException("cannot create named event", _name);
    _systemName = userDirectory() + "/" + name;
    open();
}

NamedEventImpl::~NamedEventImpl()
{
    close();
}

void NamedEventImpl::open()
{
    for (int attempt = 0; attempt < MAX_OPEN_ATTEMPTS; ++attempt)
    {
        PosixDescriptor fd(createOrOpen(_systemName));
        if (fd.get() < 0 && errno == ENOENT)
            continue;
        if (fd.get() < 0)
            break;
        struct stat st;
        if (fstat(fd.get(), &st) != 0)
            break;
        if (!isPrivateObject(st))
            throw SystemException("named event taken by another user", _name);
        if (lockByte(fd.get(), F_WRLCK, GUARD_BYTE, true) != LOCK_TAKEN || fstat(fd.get(), &st) != 0)
            break;
        // The last holder removed the name between our open and our lock:
        // this object is dead, open the name again.
        if (st.st_nlink == 0)
            continue;

        LockResult alone = lockByte(fd.get(), F_WRLCK, HOLDER_BYTE, false);
        if (alone == LOCK_FAILED)
            break;
        if (alone == LOCK_TAKEN)
        {
            if (ftruncate(fd.get(), sizeof(State)) != 0)
                break;
        }
        else if (st.st_size < static_cast<off_t>(sizeof(State)))
        {
            break;
        }
        void* p = mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
        if (p == MAP_FAILED)
            break;
        // Nobody else holds the event: whatever state is left belongs to
        // holders that are gone (a crashed one left it behind). Start afresh.
        if ((alone == LOCK_TAKEN && !initState(p)) ||
            lockByte(fd.get(), F_RDLCK, HOLDER_BYTE, false) != LOCK_TAKEN)
        {
            munmap(p, sizeof(State));
            break;
        }
        lockByte(fd.get(), F_UNLCK, GUARD_BYTE, false);
        _pState = static_cast<State*>(p);
        _fd = fd.release();
        return;
    }
    throw SystemException("cannot create named event", _name);
}

void NamedEventImpl::close()
{
    // Under the guard, a holder that finds itself the only one removes the
    // name; an opener waiting for the guard then sees the object unlinked
    // and creates a new one.
    if (lockByte(_fd, F_WRLCK, GUARD_BYTE, true) == LOCK_TAKEN &&
        lockByte(_fd, F_WRLCK, HOLDER_BYTE, false) == LOCK_TAKEN)
    {
        unlink(_systemName.c_str());
    }
    munmap(_pState, sizeof(State));
    ::close(_fd);
}

void NamedEventImpl::setImpl()
{
    StateLock lock(_pState->mutex, "cannot signal named event", _name);
    if (_pState->waiters > 0)
    {
        if (sem_post(&_pState->wakeup) != 0)
            throw SystemException("cannot signal named event", _name);
        --_pState->waiters;
    }
    else
    {
        _pState->signalled = 1;
    }
}

void NamedEventImpl::waitImpl()
{
    {
        StateLock lock(_pState->mutex, "wait for named event failed", _name);
        if (_pState->signalled)
        {
            _pState->signalled = 0;
            return;
        }
        ++_pState->waiters;
    }
    while (sem_wait(&_pState->wakeup) != 0)
    {
        if (errno != EINTR)
            throw SystemException("wait for named event failed", _name);
    }
}

} // namespace Kivo
