// @(#) VELMORAN VeAppProcess.h 1.1 08/10/24
//
// Abstract process frame: Run calls the three phases in order. It has no
// handler: an error raised by a phase passes to the caller and the later phases
// are not called.
#ifndef VEAPPPROCESS_H
#define VEAPPPROCESS_H

class VeAppProcess
{
public:
    VeAppProcess();
    virtual ~VeAppProcess();
    virtual void Initialize() = 0;
    virtual void Compute() = 0;
    virtual void Finish() = 0;
    void Run();
    int IsBad() const { return bad; }

protected:
    int bad;
};

#endif
