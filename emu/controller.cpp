// The touch controller model.
#include "emu/controller.h"

#include <algorithm>

namespace emu {

namespace {

// Models the device as a byte-driven frame parser, an output queue and a timeline. Received bytes
// build up frames that are stored and, for some letters, answered; a script or the pointer moves a
// finger whose position is sampled into reports. Both kinds of output share one queue, where
// faults can drop, cut or add bytes. Nothing runs by itself: the caller passes in the time,
// advance performs everything due up to then, and nextEventNs tells when to call again. Times
// given to these calls must not run backwards.
constexpr uint64_t NEVER = UINT64_MAX;
// Cannot match a real payload size, because the MAX_PAYLOAD cut comes first.
constexpr size_t OPEN_ENDED = SIZE_MAX;
// An open-ended payload longer than this is cut into a frame of its own.
constexpr size_t MAX_PAYLOAD = 1024;

// Payload lengths of the letters the suite sends; others are open-ended.
size_t payloadLength(char letter)
{
    // The two lengths follow from the layout that decode reads: 'g' is 5 points of two 4-digit
    // values, 5 * 8 = 40, and 'C' is 25 pairs of 2-digit values, 25 * 4 = 100. Zero means that the
    // frame is complete at its CR.
    switch (letter) {
    case 'g': return 40;
    case 'C': return 100;
    case 'J': case 'G': case 'Z': case 'H': case 'A':
    case 'e': case 'X': case 'Y': case 'f': case 'a': case 'b': case 'c':
        return 0;
    default:
        return OPEN_ENDED;
    }
}

bool isUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

void Faults::injectNoise(size_t count)
{
    owner_.queueNoise(count);
}

Controller::Controller(Config config) : config_(std::move(config)), faults_(*this)
{
    panel_ = config_.panel;
    firmware_.restore(config_.memory);
}

Generation Controller::generation() const
{
    if (faults_.unanswered.find('H') != std::string::npos)
        return Generation::Old;
    return generationOf(config_.version);
}

// ---- reception ----

void Controller::receive(uint8_t byte, uint32_t lineBaud, uint64_t nowNs)
{
    // Catching up comes before lastRxNs_ is renewed. A payload that has been quiet too long is
    // thus closed first, and this byte is not appended to it; the other order would hide the gap.
    advance(nowNs);
    lastRxNs_ = nowNs;
    // At line rate 0 each byte gets an acknowledgement. While resendNext lasts, the answer is FEh
    // and the byte does not reach the parser.
    if (lineBaud == 0) {
        if (faults_.resendNext > 0) {
            --faults_.resendNext;
            queueAck(0xFE);
            return;
        }
        queueAck(0xFA);
    } else if (lineBaud != baud()) {
        // Garbled on the line: whatever frame was in progress is lost.
        rx_ = RxState::Idle;
        return;
    }
    takeByte(byte, nowNs);
}

void Controller::takeByte(uint8_t byte, uint64_t nowNs)
{
    switch (rx_) {
    case RxState::Idle:
        if (byte == SOH)
            rx_ = RxState::Letter;
        break;
    case RxState::Letter:
        if (byte == SOH)
            break;
        if (byte < 0x20 || byte > 0x7E) {
            rx_ = RxState::Idle;
            break;
        }
        current_ = Frame{static_cast<char>(byte), {}, {}};
        rx_ = RxState::Cr;
        break;
    case RxState::Cr:
        if (byte == CR)
            frameHead(current_.letter);
        else
            rx_ = byte == SOH ? RxState::Letter : RxState::Idle;
        break;
    case RxState::Payload:
        if (byte == SOH) {
            finishFrame();
            rx_ = RxState::Letter;
            break;
        }
        current_.payload.push_back(static_cast<char>(byte));
        if (current_.payload.size() == expected_ || current_.payload.size() >= MAX_PAYLOAD)
            finishFrame();
        break;
    case RxState::AfterFrame:
        if (byte == SOH) {
            rx_ = RxState::Letter;
        } else if (frames_.back().problem.empty()) {
            if (payloadLength(frames_.back().letter) == 0) {
                frames_.back().problem = "bytes after the command";
            } else {
                // The data frame turns out malformed: what it stored goes again.
                frames_.back().problem = "bytes after the data";
                firmware_.restore(beforeData_);
            }
        }
        break;
    }
}

void Controller::frameHead(char letter)
{
    expected_ = payloadLength(letter);
    if (expected_ != 0) {
        rx_ = RxState::Payload;
        return;
    }
    finishFrame();
    firmware_.command(letter);
    answer(letter);
}

// A data frame ('g', 'C') must be exactly its length of upper-case hex
// digits; what follows it, or a command without data, before the next SOH
// is marked when it arrives. A well-formed one takes effect at once.
void Controller::finishFrame()
{
    const bool data = expected_ != 0 && expected_ != OPEN_ENDED;
    const bool openEnded = expected_ == OPEN_ENDED;
    if (data) {
        const std::string& p = current_.payload;
        if (p.size() != expected_)
            current_.problem = "short: " + std::to_string(p.size()) + " of " + std::to_string(expected_);
        else if (!std::all_of(p.begin(), p.end(), isUpperHex))
            current_.problem = "not upper-case hex";
        else
            store(current_);
    }
    frames_.push_back(std::move(current_));
    current_ = Frame{};
    expected_ = 0;
    rx_ = openEnded ? RxState::Idle : RxState::AfterFrame;
}

void Controller::answer(char letter)
{
    // Only the reply is suppressed; the frame has already been stored and still shows up in the
    // log.
    if (faults_.silent || faults_.unanswered.find(letter) != std::string::npos)
        return;
    // 'J' is answered with 'P' and 'H' with 'E'; the other three echo their own letter.
    switch (letter) {
    case 'J': queueReply('P', ""); break;
    case 'A': queueReply('A', ""); break;
    case 'H': queueReply('E', config_.version); break;
    case 'G': queueReply('G', config_.model); break;
    case 'Z': queueReply('Z', config_.firmware); break;
    default: break;
    }
}

// Searches from the newest frame back, whether or not it has a problem. Null means there was no
// such frame.
const Controller::Frame* Controller::lastFrame(char letter) const
{
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
        if (it->letter == letter)
            return &*it;
    return nullptr;
}

bool Controller::decode(const Frame& f, CalibrationPoints& points)
{
    return f.letter == 'g' && f.problem.empty() && decodeCalibration(f.payload, points);
}

bool Controller::decode(const Frame& f, Corrections& corrections)
{
    return f.letter == 'C' && f.problem.empty() && decodeCorrections(f.payload, corrections);
}

void Controller::store(const Frame& f)
{
    beforeData_ = firmware_.memory();
    CalibrationPoints points;
    Corrections corrections;
    if (decode(f, points))
        firmware_.storeCalibration(points);
    else if (decode(f, corrections))
        firmware_.storeCorrections(corrections);
}

bool Controller::lastCalibration(CalibrationPoints& points) const
{
    // Only the latest 'g' counts. If it was malformed the result is false, even when an earlier
    // one was good.
    const Frame* f = lastFrame('g');
    return f && decode(*f, points);
}

bool Controller::lastCorrections(Corrections& corrections) const
{
    const Frame* f = lastFrame('C');
    return f && decode(*f, corrections);
}

// ---- output ----

bool Controller::offer()
{
    // Counts dropped bytes too, so with dropEvery at 3 the bytes 3, 6 and 9 are lost. Replies,
    // reports, noise and acknowledgements share this count.
    ++outputCount_;
    return !(faults_.dropEvery && outputCount_ % faults_.dropEvery == 0);
}

void Controller::queue(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (offer())
            output_.push_back(bytes[i]);
}

// An acknowledgement is the device's immediate answer to the byte the PC just
// clocked in, so it overtakes what is already waiting.
void Controller::queueAck(uint8_t ack)
{
    if (!offer())
        return;
    // Goes behind acknowledgements still waiting, so they keep their own order: with A1 r1 r2
    // queued and acksAhead_ at 1, A2 gives A1 A2 r1 r2.
    output_.insert(output_.begin() + static_cast<std::ptrdiff_t>(acksAhead_), ack);
    ++acksAhead_;
}

uint8_t Controller::takeOutput()
{
    // A real output byte may also be 0, so callers ask hasOutput first.
    if (output_.empty())
        return 0;
    const uint8_t b = output_.front();
    output_.pop_front();
    // Acknowledgements sit at the front, so the byte just taken was one whenever the count is
    // above zero.
    if (acksAhead_ > 0)
        --acksAhead_;
    return b;
}

void Controller::queueReply(char letter, const std::string& text)
{
    std::vector<uint8_t> bytes{SOH, static_cast<uint8_t>(letter)};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(CR);
    queue(bytes.data(), bytes.size());
}

void Controller::queueReport(bool touched, RawPoint sensor)
{
    const Report r = encodeReport(touched, reported(sensor));
    size_t n = REPORT_SIZE;
    if (faults_.cutReports > 0) {
        --faults_.cutReports;
        n = std::min<size_t>(faults_.cutAfter, REPORT_SIZE);
    }
    queue(r.data(), n);
    ++reportsSent_;
    if (faults_.noiseEvery && reportsSent_ % faults_.noiseEvery == 0)
        queueNoise(faults_.noiseLength);
}

void Controller::queueNoise(size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = noiseByte();
        queue(&b, 1);
    }
}

uint8_t Controller::noiseByte()
{
    if (!faults_.noisePattern.empty())
        return faults_.noisePattern[noiseIndex_++ % faults_.noisePattern.size()];
    // Each step depends only on the previous state, so the noise is repeatable. The state must not
    // be 0, which these shifts would never leave.
    noiseState_ ^= noiseState_ << 13;
    noiseState_ ^= noiseState_ >> 17;
    noiseState_ ^= noiseState_ << 5;
    return static_cast<uint8_t>(noiseState_ >> 24);
}

// ---- script player ----

void Controller::play(const Script& script, uint64_t startNs)
{
    // Copied before blocks_ is set, because the blocks point into the step lists of script_ and
    // must not depend on the caller's object.
    script_ = script;
    blocks_.assign(1, Block{&script_.steps, 0, 0});
    clock_ = startNs;
    panel_ = config_.panel;
    rate_ = 100;
    touched_ = false;
    fingerDown_ = false;
    pos_ = Position{};
}

bool Controller::scriptDone() const
{
    // Finished blocks stay on the stack until nextStep is called again, so a non-empty stack does
    // not mean there is work left. Without this check nextEventNs would keep returning a time
    // already past.
    for (const Block& b : blocks_)
        if (b.index < b.steps->size() || (b.remaining > 0 && !b.steps->empty()))
            return false;
    return true;
}

const Script::Step* Controller::nextStep()
{
    while (!blocks_.empty()) {
        // The innermost repeat is at the back. When its steps run out it starts over while passes
        // remain, and otherwise the enclosing block continues.
        Block& b = blocks_.back();
        if (b.index < b.steps->size())
            return &(*b.steps)[b.index++];
        if (b.remaining > 0) {
            --b.remaining;
            b.index = 0;
        } else {
            blocks_.pop_back();
        }
    }
    return nullptr;
}

// The earliest of the next script step, the next sample and the end of the quiet period of an open
// payload, or NEVER if none is pending.
uint64_t Controller::nextEventNs() const
{
    uint64_t t = scriptDone() ? NEVER : clock_;
    if (touched_)
        t = std::min(t, nextSample_);
    if (rx_ == RxState::Payload)
        t = std::min(t, lastRxNs_ + FRAME_QUIET_NS);
    return t;
}

void Controller::advance(uint64_t nowNs)
{
    if (rx_ == RxState::Payload && nowNs >= lastRxNs_ + FRAME_QUIET_NS)
        finishFrame();
    // Works through events in time order at their own due times, not at nowNs. After a late call
    // at 25 ms, samples due at 10 and 20 ms are both sent with the positions of those moments.
    for (;;) {
        const uint64_t ta = scriptDone() ? NEVER : clock_;
        const uint64_t ts = touched_ ? nextSample_ : NEVER;
        const uint64_t t = std::min(ta, ts);
        if (t == NEVER || t > nowNs)
            break;
        // A step and a sample due at the same time: the step goes first, so a
        // lift at the end of a hold ends the touch before another sample.
        if (ta <= ts) {
            const Script::Step* step = nextStep();
            if (step)
                runStep(*step);
        } else {
            sample(ts);
        }
    }
}

void Controller::runStep(const Script::Step& s)
{
    switch (s.op) {
    case Script::Op::Screen:
        panel_.screenWidth = static_cast<int>(s.x);
        panel_.screenHeight = static_cast<int>(s.y);
        break;
    case Script::Op::Rate:
        rate_ = s.count;
        // Replans from the last sample, but not into the past. If that was at 0 ms and the rate
        // falls to 50 at 4 ms, the next sample comes at 20 ms.
        if (touched_)
            nextSample_ = std::max(clock_, lastSample_ + reportIntervalNs());
        break;
    case Script::Op::Touch:
        setPosition(s.x, s.y);
        // The first contact is sampled at once. If the finger is already down, only the position
        // changes and the next due sample shows it.
        if (!touched_) {
            touched_ = true;
            sample(clock_);
        }
        break;
    case Script::Op::Move:
        setPosition(s.x, s.y);
        break;
    case Script::Op::Drag: {
        double x, y;
        // The start is read from the old position before pos_ is replaced, so a drag begins where
        // the finger is. The clock then jumps to the end of the drag, and advance fills in the
        // samples between before the next step.
        screenAt(clock_, x, y);
        pos_ = Position{x, y, s.x, s.y, clock_, clock_ + s.durationNs, false, {}};
        clock_ += s.durationNs;
        break;
    }
    case Script::Op::Hold:
    case Script::Op::Wait:
        clock_ += s.durationNs;
        break;
    case Script::Op::Lift:
        if (touched_ || pos_.isRaw) {
            // Built before isRaw is cleared; afterwards rawAt would work from the screen position
            // instead.
            queueReport(false, rawAt(clock_));
            touched_ = false;
            pos_.isRaw = false;
        }
        break;
    case Script::Op::Raw:
        // Sends a single report without setting touched_, so it starts no sampling of its own.
        pos_.isRaw = true;
        pos_.rawPoint = RawPoint{static_cast<int>(s.x), static_cast<int>(s.y)};
        queueReport(true, pos_.rawPoint);
        break;
    case Script::Op::Repeat:
        // remaining holds the passes after the first: a count of 3 pushes 2. A zero count or an
        // empty body is skipped.
        if (s.count > 0 && !s.body.empty())
            blocks_.push_back(Block{&s.body, 0, s.count - 1});
        break;
    }
}

uint64_t Controller::reportIntervalNs() const
{
    // rate_ is a divisor and must not be 0. The slower limit wins: at 9600 baud perLine is 5208333
    // ns, so rate 250 (4000000 ns) is held back while rate 100 (10000000 ns) is not.
    const uint64_t perRate = 1000000000ull / rate_;
    const uint64_t perLine = baud() ? 50000000000ull / baud() : 0;
    return std::max(perRate, perLine);
}

void Controller::sample(uint64_t at)
{
    queueReport(true, rawAt(at));
    lastSample_ = at;
    // Counted from the due time rather than the time of the call, so late calls do not make the
    // rate drift.
    nextSample_ = at + reportIntervalNs();
}

// The position is set before the controller catches up, so that a sample
// due right now already reports where the pointer is.
void Controller::fingerDown(RawPoint raw, uint64_t nowNs)
{
    pos_ = Position{};
    pos_.isRaw = true;
    pos_.rawPoint = raw;
    // Marks the touch as the pointer's; without it fingerUp would report no lift.
    fingerDown_ = true;
    if (!touched_) {
        touched_ = true;
        sample(nowNs);
    }
    advance(nowNs);
}

void Controller::fingerUp(uint64_t nowNs)
{
    if (fingerDown_) {
        fingerDown_ = false;
        // A script step may have lifted the finger already, and the lift is then not reported
        // twice.
        if (touched_) {
            queueReport(false, pos_.rawPoint);
            touched_ = false;
        }
        pos_.isRaw = false;
    }
    advance(nowNs);
}

void Controller::setPosition(double x, double y)
{
    // Equal start and end times mean no movement, so screenAt returns the target whatever the
    // time.
    pos_ = Position{x, y, x, y, 0, 0, false, {}};
}

void Controller::screenAt(uint64_t at, double& x, double& y) const
{
    if (pos_.t1 > pos_.t0 && at < pos_.t1) {
        // The test against t0 also keeps the unsigned subtraction from wrapping. A drag from 100
        // to 300 over 100 ms is at 150 after 25 ms.
        const double f = at <= pos_.t0 ? 0.0
                                       : static_cast<double>(at - pos_.t0) /
                                             static_cast<double>(pos_.t1 - pos_.t0);
        x = pos_.fromX + (pos_.toX - pos_.fromX) * f;
        y = pos_.fromY + (pos_.toY - pos_.fromY) * f;
    } else {
        x = pos_.toX;
        y = pos_.toY;
    }
}

RawPoint Controller::rawAt(uint64_t at) const
{
    // A raw point bypasses the panel model, so offset, scale and the rest do not alter it.
    if (pos_.isRaw)
        return pos_.rawPoint;
    double x, y;
    screenAt(at, x, y);
    return panel_.toRaw(x, y);
}

} // namespace emu
