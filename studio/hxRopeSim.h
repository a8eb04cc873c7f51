#pragma once
// The rope's chain of point masses: built as a straight line between its two ends,
// moved by Verlet steps of 1/30 s with one pass of length correction, both ends pinned.
#include <string>
#include <vector>

// "SegmentCount": a rope across the whole 1024-pixel screen in 4-pixel segments needs 256;
// every segment is a node simulated and a picture drawn each frame.
constexpr int kMaxRopeSegments = 512;

struct hxRopeNode {
    float mass = 0;
    float x = 0, y = 0;
    float prevX = 0, prevY = 0;
    float forceX = 0, forceY = 0;
};

class hxRopeSim {
public:
    int sourceX = 200, sourceY = 400, targetX = 800, targetY = 400;
    int segmentCount = 30;
    float worldG = 0, frictionK = 30.0f, stopD = 3.0f, mass = 3.0f;
    std::vector<hxRopeNode> nodes;
    float segmentLength = 0;
    double clock = 0;
    bool started = false; // a game time of 0 is a time like any other

    // imageW/imageH: the segment image's size, 0 without an image.
    void Build(int imageW, int imageH);
    void SetSegmentLengthFromImage(int imageW, int imageH);
    void Pin();
    void Step();
    // Runs the steps due at game time now (at most one second's worth); returns their number.
    int Simulate(double now);

    int RawDataCount() const;
    std::string RawData(int i) const;
    void SetRawData(int i, const std::string& text);
};
