class Counter:
    def __init__(self):
        self._value = 0

    def add(self, n):
        self._value = (self._value + n) % 1000

    @property
    def value(self):
        return self._value


def main():
    total = 0
    c = Counter()
    for i in range(1, 500001):
        c.add(i % 10)
        total = total + c.value
    print(total)


main()
