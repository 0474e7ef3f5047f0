// The calendar date, behind an interface so that tests can fix "today".
#pragma once

namespace korveda {

struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const Date&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date Today() = 0;
};

/// The local date of the system clock.
class SystemClock : public Clock {
 public:
  Date Today() override;
};

class FixedClock : public Clock {
 public:
  explicit FixedClock(Date date) : date_(date) {}
  Date Today() override { return date_; }
  void Set(Date date) { date_ = date; }

 private:
  Date date_;
};

}  // namespace korveda
