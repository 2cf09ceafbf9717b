#pragma once
// PostgreSQL geometric values as shared value objects: point, line segment, box, path, polygon and
// circle, with the server's text forms ("(1.5,-2)", "[(0,0),(1,1)]", "((3,4),(1,2))",
// "<(1,2),3>"). Numbers are written with 15 significant digits and '.'.

#include <string_view>
#include <vector>

#include "data/memory/utilities/SharedObject.h"
#include "platform/core/Types.h"

namespace tervane {

class TPgGeometric : public TSharedObject {
  TERVANE_CLASS(TPgGeometric, TSharedObject)

 public:
  virtual AnsiString GetAsString() const = 0;
  virtual void SetAsString(std::string_view text) = 0;
  // Copies from a value of a compatible class; any other source changes nothing.
  virtual void Assign(const TPgGeometric& source) = 0;

 protected:
  TPgGeometric() = default;
};

class TPgPoint : public TPgGeometric {
  TERVANE_CLASS(TPgPoint, TPgGeometric)

 public:
  TPgPoint() = default;
  TPgPoint(double x, double y) : x_(x), y_(y) {}

  double X() const { return x_; }
  void SetX(double value) { x_ = value; }
  double Y() const { return y_; }
  void SetY(double value) { y_ = value; }

  AnsiString GetAsString() const override;
  // EConvertError "Invalid POINT string", or the float conversion's error.
  void SetAsString(std::string_view text) override;
  void Assign(const TPgGeometric& source) override;

 private:
  double x_ = 0;
  double y_ = 0;
};

// Points in order; each point is a shared object of its own, owned by the array.
class TPgPointsArray : public TPgGeometric {
  TERVANE_CLASS(TPgPointsArray, TPgGeometric)

 public:
  // The largest count the server's path and polygon types hold: a count read from outside never
  // makes an allocation beyond it.
  static constexpr Integer MaxPointCount = 134'217'726;

  // EListError "List index out of bounds (<index>)".
  TPgPoint* GetPoint(Integer index) const;
  Integer GetCount() const { return static_cast<Integer>(points_.size()); }
  // New points are (0,0). EConvertError "Invalid geometric string" for a count below 0 or above
  // MaxPointCount.
  void SetCount(Integer count);

  virtual bool GetIsClosed() const { return true; }
  virtual void SetIsClosed(bool) {}

  AnsiString GetAsString() const override;
  // EConvertError "Invalid geometric string", or the float conversion's error.
  void SetAsString(std::string_view text) override;
  void Assign(const TPgGeometric& source) override;

 protected:
  explicit TPgPointsArray(Integer count) { SetCount(count); }

 private:
  std::vector<TSharedRef<TPgPoint>> points_;
};

class TPgLSeg : public TPgPointsArray {
  TERVANE_CLASS(TPgLSeg, TPgPointsArray)
 public:
  TPgLSeg() : TPgPointsArray(2) {}
};

class TPgBox : public TPgPointsArray {
  TERVANE_CLASS(TPgBox, TPgPointsArray)
 public:
  TPgBox() : TPgPointsArray(2) {}
};

class TPgPath : public TPgPointsArray {
  TERVANE_CLASS(TPgPath, TPgPointsArray)
 public:
  TPgPath() : TPgPointsArray(0) {}
  bool GetIsClosed() const override { return closed_; }
  void SetIsClosed(bool value) override { closed_ = value; }

 private:
  bool closed_ = false;
};

class TPgPolygon : public TPgPointsArray {
  TERVANE_CLASS(TPgPolygon, TPgPointsArray)
 public:
  TPgPolygon() : TPgPointsArray(0) {}
};

class TPgCircle : public TPgGeometric {
  TERVANE_CLASS(TPgCircle, TPgGeometric)

 public:
  TPgCircle();

  TPgPoint* Center() const { return center_.Get(); }
  double Radius() const { return radius_; }
  void SetRadius(double value) { radius_ = value; }

  AnsiString GetAsString() const override;
  // The float conversion's error for a malformed number.
  void SetAsString(std::string_view text) override;
  void Assign(const TPgGeometric& source) override;

 private:
  TSharedRef<TPgPoint> center_;
  double radius_ = 0;
};

}  // namespace tervane
