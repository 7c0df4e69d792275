"""lumivex.flow.ProcessingNode: dependency order of a graph, shared and
repeated dependencies, the chain of deserialize (also a very long one) and
the refused arguments."""
import sys

import lumivex

Node = lumivex.flow.ProcessingNode
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def raises(exc, fn):
    try:
        fn()
    except exc:
        return True
    except BaseException as e:  # noqa: B036 - the wrong kind is the finding
        print("  raised", type(e).__name__, e)
    return False


check(Node("a = 1").serialize() == ["a = 1"], "a lone node")
check(Node("a = 1", None).serialize() == ["a = 1"], "a None parent is no parent")
check(Node(script="b", parent=Node("a")).serialize() == ["a", "b"], "a parent by keyword")

d = Node("D")
b = Node("B", d)
c = Node("C", parent=d)
a = Node("A", [b, c])
check(a.serialize() == ["D", "B", "C", "A"], "the diamond: %r" % (a.serialize(),))
check(a.serialize() == a.serialize(), "serialize starts afresh every call")
check(Node("E", depends=[c, b, c]).serialize() == ["D", "C", "B", "E"], "a repeated dependency is listed once")
# Deeper sharing: the first branch reaches F late, the second early.
f = Node("F")
g = Node("G", [Node("H", f), f])
check(Node("Z", [g, Node("I", f)]).serialize() == ["F", "H", "G", "I", "Z"], "shared node below two branches")

check(Node.deserialize([]) is None, "an empty history gives None")
three = ["x = 1", "y = x + 1", "z = y * 2"]
check(Node.deserialize(three).serialize() == three, "three statements in their order")

# A chain of hundreds of thousands of statements: built, walked and freed
# without exhausting the stack.
long = ["s%d" % i for i in range(300000)]
chain = Node.deserialize(long)
check(chain.serialize() == long, "a long chain serializes unchanged")
top = Node("top", chain)
del chain
check(top.serialize()[-2:] == ["s299999", "top"], "a node over the long chain")
del top

check(raises(TypeError, lambda: Node(1)), "a script that is not a str")
check(raises(TypeError, lambda: Node("a", "b")), "a parent that is not a node")
check(raises(TypeError, lambda: Node("a", [d, None])), "None in depends")
check(raises(TypeError, lambda: Node("a", [d, 3])), "a number in depends")
check(raises(TypeError, lambda: Node.deserialize([1, 2])), "a history of numbers")
check(not hasattr(d, "script") and not hasattr(d, "depends"), "script and depends are not attributes")

for msg in failures:
    print("FAIL:", msg)
sys.exit(1 if failures else 0)
