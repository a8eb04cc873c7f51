/*
 * Moves a chain of nodes in fixed steps of 1/30 second, whatever the frame rate. Speed is not
 * stored: it is the difference between a node's position and its previous one, so placing a node
 * at rest means setting both. Each step applies forces, corrects the segments toward segmentLength
 * and finally puts the outer nodes back on the ends. Build has to run first, as it makes the
 * nodes.
 */
#include "studio/hxRopeSim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

void hxRopeSim::Build(int imageW, int imageH)
{
    nodes.clear();
    const int n = std::min(segmentCount, kMaxRopeSegments);
    // A negative count leaves the chain empty, which the other methods accept.
    if (n < 0)
        return;
    // Zero segments still give one node, pinned to both ends in turn.
    const float stepX = n > 0 ? float(targetX - sourceX) / float(n) : 0.0f;
    // Ends at 0 and 100 with 4 segments give five nodes, at 0, 25, 50, 75 and 100.
    const float stepY = n > 0 ? float(targetY - sourceY) / float(n) : 0.0f;
    const float nodeMass = n > 0 ? mass / float(n) : mass;
    for (int i = 0; i <= n; ++i) {
        hxRopeNode node;
        node.mass = nodeMass;
        node.x = node.prevX = float(sourceX) + float(i) * stepX;
        node.y = node.prevY = float(sourceY) + float(i) * stepY;
        nodes.push_back(node);
    }
    segmentLength = std::sqrt(stepX * stepX + stepY * stepY);
    SetSegmentLengthFromImage(imageW, imageH);
}

void hxRopeSim::SetSegmentLengthFromImage(int imageW, int imageH)
{
    // A 64 by 16 image gives 48; 0 by 0 keeps the length.
    if (imageW > 0 || imageH > 0)
        segmentLength = float(std::max(1, imageW - imageH));
}

void hxRopeSim::Pin()
{
    if (nodes.empty())
        return;
    nodes.front().x = float(sourceX);
    nodes.front().y = float(sourceY);
    nodes.back().x = float(targetX);
    nodes.back().y = float(targetY);
}

void hxRopeSim::Step()
{
    for (hxRopeNode& n : nodes) {
        const float vx = n.x - n.prevX, vy = n.y - n.prevY;
        n.forceX = 0 - frictionK * vx;
        // The mass is multiplied in again below, so gravity moves all nonzero masses alike.
        n.forceY = (n.mass != 0 ? worldG / n.mass : 0.0f) - frictionK * vy;
    }
    for (hxRopeNode& n : nodes) {
        const float vx = n.x - n.prevX, vy = n.y - n.prevY;
        n.forceX -= 0.3f * vx;
        n.forceY -= 0.3f * vy;
        // 0.0011111111 is the square of the 1/30 second step.
        const float ax = n.mass * n.forceX * 0.0011111111f, ay = n.mass * n.forceY * 0.0011111111f;
        n.prevX = n.x;
        n.prevY = n.y;
        n.x += vx + ax;
        n.y += vy + ay;
    }
    for (size_t j = 0; j + 1 < nodes.size(); ++j) {
        hxRopeNode& a = nodes[j];
        hxRopeNode& b = nodes[j + 1];
        const float dx = a.x - b.x, dy = a.y - b.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len > stopD) {
            // At length 60 and rest length 48, k is 0.2 and each node moves 6 pixels inward; a
            // segment that is too short gets a negative k and is pushed apart.
            const float k = (len - segmentLength) / len;
            a.x += -0.5f * k * dx;
            a.y += -0.5f * k * dy;
            b.x += 0.5f * k * dx;
            b.y += 0.5f * k * dy;
        }
    }
    Pin();
}

int hxRopeSim::Simulate(double now)
{
    if (!started) {
        clock = now;
        started = true;
    }
    // After a long pause at most 30 steps are caught up.
    if (now - clock > 1.0)
        clock = now - 1.0;
    Pin();
    int steps = 0;
    const double step = 1.0 / 30;
    // The slack keeps rounding from losing the last step of a full second's catch-up.
    while (now - clock > step - 1e-7) {
        Step();
        clock += step;
        ++steps;
    }
    return steps;
}

int hxRopeSim::RawDataCount() const
{
    return 2 * int(nodes.size()) + 1;
}

std::string hxRopeSim::RawData(int i) const
{
    if (i == 0)
        return std::to_string(nodes.size());
    if (i < 1 || i > 2 * int(nodes.size()))
        return std::string();
    const hxRopeNode& n = nodes[size_t((i - 1) / 2)];
    std::ostringstream out;
    out << (i % 2 ? n.x : n.y);
    return out.str();
}

void hxRopeSim::SetRawData(int i, const std::string& text)
{
    // Index 0, the node count, is ignored: loading never resizes the chain.
    if (i < 1 || i > 2 * int(nodes.size()))
        return;
    // Index 1 is node 0's x, 2 its y, 3 node 1's x.
    hxRopeNode& n = nodes[size_t((i - 1) / 2)];
    const float v = float(std::atof(text.c_str()));
    if (i % 2) {
        n.x = n.prevX = v;
    } else {
        n.y = n.prevY = v;
    }
}
