#pragma once

namespace vimo {

// A damped oscillator pulled toward a target, as views animate a value that may be sent elsewhere
// mid-flight. response is the period of the undamped motion in seconds; dampingFraction 1 is
// critically damped, below it overshoots, above it creeps. Times are seconds on any clock the
// caller keeps; nothing here reads a clock.
class SpringMotion {
public:
    SpringMotion(double response, double dampingFraction, double position = 0);

    // Sends the value toward target from where it is at time now, keeping its velocity, so a
    // reversal mid-flight turns back without a jump.
    void retarget(double target, double now);
    // Jumps to position at rest.
    void reset(double position);

    double target() const { return m_target; }
    double position(double now) const;
    double velocity(double now) const;
    // Close enough to the target and slow enough that drawing the target shows no difference.
    bool isSettled(double now) const;

private:
    struct State {
        double position;
        double velocity;
    };
    State stateAt(double now) const;

    double m_angularFrequency;
    double m_dampingFraction;
    double m_target;
    double m_start = 0;       // when the current flight began
    double m_startOffset = 0; // position − target at m_start
    double m_startVelocity = 0;
};

} // namespace vimo
