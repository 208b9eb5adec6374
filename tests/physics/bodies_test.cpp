// Bodies at rest and in motion: resting heights on rounded edges, static colliders, transforms.
#include "physics_support.h"

namespace ink::physics_test {
namespace {

using Bodies = PhysicsTest;

TEST_F(Bodies, BallRestsOnARoundedEdgeAtBothRadiiAbove) {
  struct Case {
    float edgeRadius, ballRadius;
  };
  for (Case c : {Case{0.05f, 0.25f}, Case{0.1f, 0.1f}, Case{0.3f, 0.5f}}) {
    SCOPED_TRACE("edge radius " + std::to_string(c.edgeRadius) + ", ball " +
                 std::to_string(c.ballRadius));
    e.openEmptyScene();
    GameObject* g = scene().createObject("Ground");
    auto* edge = g->addComponent<EdgeCollider2D>();
    edge->setEdgeRadius(c.edgeRadius);
    edge->setPoints({{-5, 0}, {5, 0}});
    GameObject* b = ball(scene(), "Ball", {0.3f, 2}, c.ballRadius);
    e.run(240);
    EXPECT_NEAR(b->transform().position().y, c.edgeRadius + c.ballRadius, 0.012f);
    EXPECT_NEAR(b->transform().position().x, 0.3f, 0.01f);
  }
}

}  // namespace
}  // namespace ink::physics_test
