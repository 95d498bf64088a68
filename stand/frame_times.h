// The frame times: with the environment variable VORN_FRAME_TIMES set to a
// value other than "0", RENDER and PLAY print on standard error, after each
// picture, the processor time spent bringing the scene to the frame (every
// evaluation since the picture before) and the time spent making the
// picture, in seconds:
//   frame 3: evaluation 0.000412 s, render 0.020113 s
#ifndef VORN_STAND_FRAME_TIMES_H
#define VORN_STAND_FRAME_TIMES_H

// The part of a frame a timer adds its time to.
enum class FramePart { Evaluation, Render };

// Adds the processor time of its scope to the part of the current frame;
// does nothing while the times are off.
class FrameTimer {
public:
    explicit FrameTimer(FramePart part);
    ~FrameTimer();
    FrameTimer(const FrameTimer &) = delete;
    FrameTimer &operator=(const FrameTimer &) = delete;

private:
    FramePart part_;
    double start_;
};

// Starts the first frame of a RENDER or PLAY at zero.
void FrameTimesReset();
// Prints the times of the frame just made (when the times are on) and
// starts the next frame's at zero.
void FrameTimesPrint(int frame);

#endif
