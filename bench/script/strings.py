def main():
    s = ''
    for i in range(1, 300001):
        s += str(i % 97) + ','
    n = 0
    for i in range(1, 301):
        if s.find(',' + str(i) + ',') + 1 > 0:
            n += 1
    c = 0
    for i in range(len(s)):
        if s[i] == ',':
            c += 1
    print(str(len(s)) + ' ' + str(n) + ' ' + str(c))


main()
